#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QTabWidget;
class QToolBar;
class QToolButton;
class MessageTab;
class ProductTableViewer;
class SettingsTab;
class TerminalService;
class UdpTab;

// The configuration window (form fmConfiguracao): a tool bar that opens the program's
// folder and its Configuracao.ini, and three tabs: the settings (TabSheet1), the screen
// editor (TabSheet2) and the terminal network setup (TabSheet3).
// Created on the first use of the main window's configuration button, then only hidden and
// shown; while it is shown the main window is hidden. It meets the rest of the program only
// in the service: its state, its commands (connect, refresh) and its language.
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
    // Save: the shown search system's defaults, Configuracao.ini written, the terminal
    // server restarted only when it ran and its port changed, the refresh.
    void btmOKClick();
    void tbExplorerClick();
    void tbIniFileClick();

    // How the file browser and the text editor are started (platform/DesktopPrograms.h by
    // default); tests replace them.
    std::function<bool(const std::string&)> OpenFolder;
    std::function<bool(const std::string&)> OpenTextFile;

    // The screen editor's side, connected to TabSheet2 at creation;
    // unset hooks do nothing (no unsaved changes).
    std::function<bool()> EditorHasUnsavedChanges; // its save button sbSalvar is enabled
    std::function<void()> EditorSave;              // its save action
    std::function<void()> EditorDisableSave;       // disables sbSalvar
    std::function<void()> EditorRefreshFileLists;  // the .cfg and .bmp file lists

    // The text of edPorta at the last activation.
    QString SavedPortText;

    QToolBar* ToolBar1;
    QToolButton* tbExplorer;
    QToolButton* tbIniFile;
    QTabWidget* PageControl1;
    SettingsTab* TabSheet1;
    MessageTab* TabSheet2;
    ProductTableViewer* Viewer; // on the settings tab
    UdpTab* TabSheet3;

signals:
    // The window was closed (hidden): the main window comes back.
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();

    TerminalService& service_;
};
