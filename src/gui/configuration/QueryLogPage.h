#pragma once

#include "gui/configuration/ServiceFieldBoxes.h"
#include "settings/Settings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The query log's page of the settings tab (tsRegistro): the [Registro] keys, the local log
// Consultas.db (on or off, the days it keeps) and where else its rows go (cbRegistroDriver:
// nowhere, or the chain's PostgreSQL server with its login and this shop's name there). The
// stored password is never shown; only a typed one is saved. "Testar" opens a connection to
// the server shown (saved or not) as the sender does, off the event loop and within the
// sender's time limit, and says whether it opened or why not.
class QueryLogPage : public QWidget {
    Q_OBJECT
public:
    explicit QueryLogPage(QWidget* parent = nullptr);

    // Shows the [Registro] fields of f that it holds; the password is only held.
    void showFields(const SettingsFields& f);
    // Puts the fields shown into f; the password only as typed (empty keeps the stored one).
    void putFields(SettingsFields& f) const;

    void btRegistroTestarClick();

private:
    void showTestResult(const std::string& destination, const std::string& error);

    QCheckBox* ckRegistroAtivo;
    QLabel* lbRegistroDias;
    QLineEdit* edRegistroDias;
    QLabel* lbRegistroDriver;
    QComboBox* cbRegistroDriver;
    QLabel* lbRegistroServidor;
    QLineEdit* edRegistroServidor;
    QLabel* lbRegistroPorta;
    QLineEdit* edRegistroPorta;
    QLabel* lbRegistroBase;
    QLineEdit* edRegistroBase;
    QLabel* lbRegistroUsuario;
    QLineEdit* edRegistroUsuario;
    QLabel* lbRegistroSenha;
    QLineEdit* edRegistroSenha;
    QLabel* lbRegistroLoja;
    QLineEdit* edRegistroLoja;
    QPushButton* btRegistroTestar;
    QLabel* lbRegistroResultado;
    // The caption shown before the server a test reached (language files translate it).
    QLabel* lbRegistroConectado;

    servicebox::Switch ativo_;
    servicebox::Choice driver_;
    servicebox::Secret senha_;
};
