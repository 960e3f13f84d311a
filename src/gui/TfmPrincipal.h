#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class LiveScreensPanel;
class QItemSelection;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class TerminalService;
class TfmConfiguracao;

// The server's control window (form fmPrincipal): the connection log, the tool bar that
// switches the servers, reloads the settings, opens the program's folder and its
// Configuracao.ini, chooses the language and ends the program, and the tray icon that the
// program lives in once a terminal has connected. It starts the service it is given when
// it is created and shows the service's state; the rules live in the service.
class TfmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // The window's caption, the tray icon's tip and the application's title (Windows-1252).
    static constexpr const char* Title = "Plinvard - Ombrena Tecnologia Ltda";

    // Runs the creation sequence: the service starts (settings, terminal table, screens,
    // servers on unless the product table is chosen and missing); a listener that cannot
    // open, or a screen set that cannot be written, is reported in a message box and the
    // window opens with the servers off.
    explicit TfmPrincipal(TerminalService& service, QWidget* parent = nullptr);
    ~TfmPrincipal() override;

    // Flags of the window.
    bool MayClose = false;           // closing ends the program; otherwise it only hides
    bool HideOnFirstTerminal = true; // the next accepted terminal hides the window
    bool LanguagePending = true;     // the language is not yet applied to this window

    // Commands of the tool bar and the tray menu; the connect and refresh commands are the
    // service's, and the window draws what the service then tells.
    void tbConectarClick();
    void tbRefreshClick();
    void tbExplorarClick();
    void tbArquivoINIClick();
    void tbConfiguracaoClick();
    void tbLinguagemClick();
    void tbSairClick();
    void VisualizarClick();
    void SairClick();

    // The language switch for the entry of language code.
    void LanguageSwitch(int code);

    // The language code in force, as the service holds it.
    int LanguageCode() const;
    // The picture number that a button or menu item shows (-1 for none).
    static int ImageOf(const QObject& item);
    QLabel* StatusPanel(int index) const;

    // Where the system tray is missing (some desktops, the offscreen platform) a hidden
    // window could not be reached again: the window then minimises instead of hiding.
    // Taken from the desktop at creation; tests set it to exercise both ways.
    void setTrayAvailable(bool available) { trayAvailable_ = available; }
    // Hides the window into the tray, or minimises it where there is no tray.
    void HideWindow();
    void ShowWindow();

    // How the file browser and the text editor are started (platform/DesktopPrograms.h
    // by default); tests replace them.
    std::function<bool(const std::string&)> OpenFolder;
    std::function<bool(const std::string&)> OpenTextFile;

    // Components, named as the language files name them.
    QToolBar* ToolBar1;
    QToolButton* tbExplorar;
    QToolButton* tbArquivoINI;
    QToolButton* tbRefresh;
    QToolButton* tbLinguagem;
    QToolButton* tbConectar;
    QToolButton* tbConfiguracao;
    QToolButton* tbSair;
    QWidget* Panel1;
    QLabel* lbLinguagem;
    QListWidget* lvLinguagem;
    // The pages: the connection log, and every terminal's live screen.
    QTabWidget* pcPrincipal;
    QWidget* tsConexoes;
    QPlainTextEdit* mmConexoes;
    QWidget* tsTerminais;
    LiveScreensPanel* LiveScreens;
    QStatusBar* StatusBar1;
    QMenu* pmPrincipal;
    QAction* miVisualizar;
    QAction* miDesconectar;
    QAction* miAtualizar;
    QAction* miSair;
    QSystemTrayIcon* TrayIcon1;

    // The configuration window, created by the first tbConfiguracao command; null before.
    TfmConfiguracao* Configuracao() const { return fmConfiguracao_.get(); }

signals:
    // tbConfiguracao showed the configuration window and hid this one.
    void configurationRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildLanguageList();
    void buildStatusBar();
    void buildTray();
    void setImage(QObject& item, int index);
    void showLanguageImage(int code);
    void showServersOn(bool on);
    void reportListenerFailure(int port);
    // Any other failure of the start or of a refresh (the screen set), in words of the
    // system: the port text would name the wrong cause.
    void reportError(const QString& what);
    void lvLinguagemSelectItem(const QItemSelection& selected, const QItemSelection& deselected);
    void hideLanguageList();
    void onTerminalAccepted();

    TerminalService& service_;
    bool trayAvailable_;
    std::unique_ptr<TfmConfiguracao> fmConfiguracao_;
};
