#pragma once

#include "search/Answer.h"
#include "settings/Settings.h"

#include <QWidget>
#include <memory>
#include <string>

class DatabaseSearch;
class QLabel;
class QLineEdit;
class QPushButton;

// The database search's sub-page of the settings tab (TabSheet7): one box per [Banco_Dados]
// key, and "Testar", which runs the query once for a code typed beside it with the values
// shown (saved or not), off the event loop and within the time limit, and shows the answer
// or the error. The stored password is never shown: the box stays empty and masked, and
// only a password typed into it is saved; the test uses the typed one, else the stored one.
class DatabasePage : public QWidget {
    Q_OBJECT
public:
    explicit DatabasePage(QWidget* parent = nullptr);
    ~DatabasePage() override;

    // Shows the database fields of f; its password is only held.
    void showFields(const SettingsFields& f);
    // Puts the fields shown into f; the password only when one was typed.
    void putFields(SettingsFields& f) const;

    void btBancoTestarClick();

private:
    // The settings of one test: the database keys as shown.
    Settings testSettings() const;
    // Runs one lookup of code with settings on the database search.
    void lookup(const Settings& settings, const std::string& code);
    void showAnswer(const std::string& code, const search::Answer& answer);

    std::string storedSenha_;
    // The search of the tests and the settings it reads, kept for the window's life: a
    // query that outlives its time limit then never holds the window while it ends.
    Settings testSettings_;
    std::unique_ptr<DatabaseSearch> testSearch_;
    std::string testError_;

    QLabel* lbBancoDriver;
    QLineEdit* edBancoDriver;
    QLabel* lbBancoServidor;
    QLineEdit* edBancoServidor;
    QLabel* lbBancoPorta;
    QLineEdit* edBancoPorta;
    QLabel* lbBancoBase;
    QLineEdit* edBancoBase;
    QLabel* lbBancoUsuario;
    QLineEdit* edBancoUsuario;
    QLabel* lbBancoSenha;
    QLineEdit* edBancoSenha;
    QLabel* lbBancoConsulta;
    QLineEdit* edBancoConsulta;
    QLabel* lbBancoTempoLimite;
    QLineEdit* edBancoTempoLimite;
    QLineEdit* edBancoCodigo;
    QPushButton* btBancoTestar;
    QLabel* lbBancoResultado;
    // The caption shown for a code the query did not find (language files translate it).
    QLabel* lbBancoNaoEncontrado;
};
