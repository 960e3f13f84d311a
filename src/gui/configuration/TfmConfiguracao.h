#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ConfigurationPage;
class QTabWidget;
class QToolBar;
class QToolButton;
class MessageTab;
class ProductTableViewer;
class ScreenEditorPage;
class SettingsTab;
class TerminalService;
class UdpTab;

// The configuration window (form fmConfiguracao): a tool bar that opens the program's
// folder and its Configuracao.ini, and three tabs: the settings (TabSheet1), the screen
// editor (TabSheet2) and the terminal network setup (TabSheet3).
// Created on the first use of the main window's configuration button, then only hidden and
// shown; while it is shown the main window is hidden. It meets the rest of the program only
// in the service: its state, its commands (connect, refresh) and its language. Its widgets
// are its own; tests reach them by object name.
class TfmConfiguracao : public QWidget {
    Q_OBJECT
public:
    // service: its folder, settings, messages, language and server state are shown; its
    // connect and refresh commands run after a save and on closing.
    explicit TfmConfiguracao(TerminalService& service, QWidget* parent = nullptr);
    ~TfmConfiguracao() override;

    // Activation: tool tips stay 8 s; after a language switch (and the first time) the
    // language is applied and the settings re-read; the port text is remembered; the
    // screen editor's file lists refresh; the UDP tab takes its defaults.
    void FormActivate();
    // Save: nothing when a value shown would be refused by the service (a message says
    // which and why, and its box takes the focus); else every page in order (the settings
    // with the shown system's defaults, the screen editor's unsaved edit closed, the network
    // setup), Configuracao.ini written with what the window shows, the terminal server
    // restarted only when it ran and its port changed, the refresh. A file that cannot be
    // written is reported with the reason.
    void btmOKClick();
    void tbExplorerClick();
    void tbIniFileClick();

    // The text of edPorta at the last activation.
    const QString& savedPortText() const { return savedPortText_; }

    // How the file browser and the text editor are started (platform/DesktopPrograms.h by
    // default); tests replace them.
    std::function<bool(const std::string&)> OpenFolder;
    std::function<bool(const std::string&)> OpenTextFile;

signals:
    // The window was closed (hidden): the main window comes back.
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    void buildViewer();
    void reportSaveFailure(const std::string& reason);

    TerminalService& service_;
    QString savedPortText_;

    QToolBar* ToolBar1;
    QToolButton* tbExplorer;
    QToolButton* tbIniFile;
    QTabWidget* PageControl1;
    SettingsTab* TabSheet1;
    MessageTab* TabSheet2;
    UdpTab* TabSheet3;
    ProductTableViewer* Viewer; // on the settings tab
    std::unique_ptr<ScreenEditorPage> editorPage_;
    // The pages in the order the Save runs them.
    std::vector<ConfigurationPage*> pages_;
};
