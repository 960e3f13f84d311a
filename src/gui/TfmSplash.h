#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class TerminalService;
class TfmPrincipal;

// The notice window (form fmSplash), the program's first window: it makes sure a language
// is chosen and loaded, shows a notice in that language, and after 15 seconds or a click
// on its start link creates the main window, which starts the terminal service.
class TfmSplash : public QWidget {
    Q_OBJECT
public:
    // Creates the "Language" folder, loads the language into the service's message tables
    // and, when Configuracao.ini names no valid language, asks for one with TfmSetup,
    // stores it as [Programa] Linguagem and loads again; then starts Timer1.
    explicit TfmSplash(TerminalService& service, QWidget* parent = nullptr);
    ~TfmSplash() override;

    // Leaving the notice, whichever comes first; the main window is created only once.
    void Timer1Timer();
    void lbIniciaProgramaClick();

    // The language code in force after creation (9, 10 or 11 once asked).
    int LanguageCode() const { return languageCode_; }
    TfmPrincipal* principal() const { return principal_.get(); }

    QFrame* Panel1;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QLabel* lbIniciaPrograma;
    QLabel* Image1;
    QTimer Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLook();
    void chooseLanguage();
    void showTexts();

    TerminalService& service_;
    std::unique_ptr<TfmPrincipal> principal_;
    int languageCode_ = 0;
};
