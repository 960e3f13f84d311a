/*
 * Runs the main window as a front for TerminalService. The constructor builds the widgets,
 * connects the service's signals and then starts the service, in that order. The server, refresh
 * and language commands call the service, and its signals bring the results back to the log, the
 * status panel, the pictures and the message boxes. Closing merely hides or minimises the window
 * until MayClose is set, which SairClick does before it closes for good. Texts come from the
 * service's message tables as Windows-1252 and are converted as they are shown.
 */
#include "gui/TfmPrincipal.h"

#include "gui/ApplyLanguage.h"
#include "gui/ComponentKinds.h"
#include "gui/PrincipalImages.h"
#include "gui/QtTranslations.h"
#include "gui/WidgetText.h"
#include "gui/configuration/TfmConfiguracao.h"
#include "gui/live/LiveScreensPanel.h"
#include "language/LanguageFiles.h"
#include "language/LanguageValues.h"
#include "platform/DesktopPrograms.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "screens/DefaultScreens.h"
#include "settings/SettingsFile.h"
#include "terminal/TerminalService.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using gui::design;

// Pictures of the image list that the window's state is recorded in.
constexpr int ServersOnImage = 3;
constexpr int ServersOffImage = 4;
// The picture number is kept as a dynamic property because a QIcon cannot tell which picture it
// was made from; ImageOf reads it back.
constexpr const char* ImageProperty = "imageIndex";

} // namespace

// The flags name the title, the system menu and the close button, which leaves out the minimise
// and maximise buttons.
TfmPrincipal::TfmPrincipal(TerminalService& service, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      service_(service), trayAvailable_(QSystemTrayIcon::isSystemTrayAvailable()) {
    setObjectName(QStringLiteral("fmPrincipal"));
    setWindowTitle(design(Title));
    setWindowIcon(images::ProgramIcon());
    // The click handlers call through these two members, so assigning another function changes
    // what they open.
    OpenFolder = platform::OpenFolder;
    OpenTextFile = platform::OpenTextFile;

    buildToolBar();
    buildStatusBar();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates Panel1, so it must run before the panel goes into the layout.
    buildLanguageList();
    layout->addWidget(Panel1);
    pcPrincipal = new QTabWidget(central);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    pcPrincipal->setDocumentMode(true);
    tsConexoes = new QWidget(pcPrincipal);
    tsConexoes->setObjectName(QStringLiteral("tsConexoes"));
    auto* logLayout = new QVBoxLayout(tsConexoes);
    logLayout->setContentsMargins(0, 0, 0, 0);
    mmConexoes = new QPlainTextEdit(tsConexoes);
    mmConexoes->setObjectName(QStringLiteral("mmConexoes"));
    mmConexoes->setReadOnly(true);
    QFont logFont = mmConexoes->font();
    logFont.setPixelSize(16);
    logFont.setBold(true);
    mmConexoes->setFont(logFont);
    logLayout->addWidget(mmConexoes);
    pcPrincipal->addTab(tsConexoes, design("Conex\xf5"
                                           "es"));
    tsTerminais = new QWidget(pcPrincipal);
    tsTerminais->setObjectName(QStringLiteral("tsTerminais"));
    auto* liveLayout = new QVBoxLayout(tsTerminais);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    LiveScreens = new LiveScreensPanel(service_.liveView(), tsTerminais);
    liveLayout->addWidget(LiveScreens);
    pcPrincipal->addTab(tsTerminais, design("Terminais"));
    layout->addWidget(pcPrincipal);
    setCentralWidget(central);
    buildTray();

    resize(357, 433);
    // Centring uses the size set just above, so resize comes first. On a free area of 1920 x 1040
    // at the origin, the centre (959, 519) less the window's own (178, 216) gives (781, 303).
    // Without a screen the placing is left to the window system.
    if (const QScreen* desktop = screen()) {
        move(desktop->availableGeometry().center() - rect().center());
    }

    // The connection log is the service's; the window mirrors it line by line.
    mmConexoes->setMaximumBlockCount(static_cast<int>(ConnectionLog::MaxLines));
    // Only the signals feed the view, so lines logged before this point do not appear in it.
    connect(&service_.log(), &ConnectionLog::cleared, mmConexoes, &QPlainTextEdit::clear);
    connect(&service_.log(), &ConnectionLog::lineAdded, mmConexoes,
            &QPlainTextEdit::appendPlainText);
    // Panel 1 is the empty one after "Socket 1". The signal is tied to that label here, so the
    // status bar must be built already.
    connect(&service_, &TerminalService::statusText, StatusPanel(1), &QLabel::setText);
    connect(&service_, &TerminalService::terminalAccepted, this, &TfmPrincipal::onTerminalAccepted);
    connect(&service_, &TerminalService::searchOffline, this, &TfmPrincipal::ShowWindow);
    // The button, the tray item's picture and its caption follow the servers' state, the
    // language button the language in force.
    connect(&service_, &TerminalService::serversSwitched, this, &TfmPrincipal::showServersOn);
    connect(&service_, &TerminalService::languageChanged, this, &TfmPrincipal::showLanguageImage);
    connect(&service_, &TerminalService::serversFailed, this, &TfmPrincipal::reportListenerFailure);
    connect(&service_, &TerminalService::failed, this, &TfmPrincipal::reportError);

    // Creation: the service loads the settings, resets the table and the screens, and
    // switches the servers on as the tbConectar command would (its button showing "off").
    HideOnFirstTerminal = true;
    // buildTray gave the tray item the "on" picture and caption; this brings it into line with the
    // button before the service starts.
    showServersOn(false);
    bool started = false;
    QString failure;
    try {
        started = service_.Start();
    } catch (const std::exception& error) {
        // The screen set could not be written or read; the servers were not switched on.
        failure = QString::fromLocal8Bit(error.what());
    }
    // Asked for after Start, because that is where the settings holding the language are loaded.
    showLanguageImage(service_.languageCode());
    if (!started) {
        // An empty failure means that Start returned false without throwing, which is reported as
        // a port that could not be opened.
        if (failure.isEmpty()) {
            reportListenerFailure(service_.failedPort());
        } else {
            reportError(failure);
        }
    }
}

TfmPrincipal::~TfmPrincipal() {
    // The message tables live as long as this window.
    service_.ClearMessages();
    MayClose = true;
}

// The buttons get their pictures through setImage, so ImageOf works for them from the start. The
// Portuguese flag and the "off" lamp are starting values, which the constructor sets again around
// the service's start.
void TfmPrincipal::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    // QMainWindow's own context menu would let the user hide the toolbar.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(ToolBar1);
    auto button = [this](const char* name, int image, const char* hint) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setToolTip(design(hint));
        setImage(*b, image);
        ToolBar1->addWidget(b);
        return b;
    };
    tbExplorar = button("tbExplorar", 0, "Explorar");
    tbArquivoINI = button("tbArquivoINI", 1, "Arquivo Configura\xe7\xe3o");
    tbRefresh = button("tbRefresh", 2, "Atualizar Valores");
    tbLinguagem = button("tbLinguagem", language::Portuguese, "Linguagem");
    ToolBar1->addSeparator();
    tbConectar = button("tbConectar", ServersOffImage, "Conectado");
    tbConfiguracao = button("tbConfiguracao", 5, "Configura\xe7\xe3o do sistema");
    ToolBar1->addSeparator();
    tbSair = button("tbSair", 7, "Finalizar aplicativo");

    connect(tbExplorar, &QToolButton::clicked, this, &TfmPrincipal::tbExplorarClick);
    connect(tbArquivoINI, &QToolButton::clicked, this, &TfmPrincipal::tbArquivoINIClick);
    connect(tbRefresh, &QToolButton::clicked, this, &TfmPrincipal::tbRefreshClick);
    connect(tbLinguagem, &QToolButton::clicked, this, &TfmPrincipal::tbLinguagemClick);
    connect(tbConectar, &QToolButton::clicked, this, &TfmPrincipal::tbConectarClick);
    connect(tbConfiguracao, &QToolButton::clicked, this, &TfmPrincipal::tbConfiguracaoClick);
    connect(tbSair, &QToolButton::clicked, this, &TfmPrincipal::tbSairClick);
    // Releasing the mouse over any other command button closes the language list.
    for (QToolButton* b : {tbExplorar, tbArquivoINI, tbRefresh, tbConectar, tbConfiguracao}) {
        // tbLinguagem is left out on purpose: a button emits released before clicked, so the list
        // would be hidden just before tbLinguagemClick looks at it, and the click would open it
        // again instead of closing it.
        connect(b, &QToolButton::released, this, &TfmPrincipal::hideLanguageList);
    }
    // Lets eventFilter renew the tool tip as the mouse enters.
    tbConectar->installEventFilter(this);
}

void TfmPrincipal::buildLanguageList() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    lbLinguagem = new QLabel(design("Linguagem"), Panel1);
    lbLinguagem->setObjectName(QStringLiteral("lbLinguagem"));
    lvLinguagem = new QListWidget(Panel1);
    lvLinguagem->setObjectName(QStringLiteral("lvLinguagem"));
    lvLinguagem->setViewMode(QListView::IconMode);
    lvLinguagem->setFlow(QListView::LeftToRight);
    lvLinguagem->setWrapping(false);
    lvLinguagem->setMovement(QListView::Static);
    lvLinguagem->setIconSize(QSize(32, 32));
    // The scroll bars are off, so the entries must fit: three cells of 96 take 288 of the window's
    // 357 pixels. A fourth would need 384.
    lvLinguagem->setGridSize(QSize(96, 56));
    lvLinguagem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLinguagem->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLinguagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvLinguagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvLinguagem->setFixedHeight(64);
    // An entry's picture number is its language code.
    for (const int code : {language::Portuguese, language::English, language::Spanish}) {
        auto* entry = new QListWidgetItem(images::PrincipalIcon(code),
                                          win1252::toUnicode(language::LanguageName(code)));
        // lvLinguagemSelectItem reads the code from here, so the order of the entries is free.
        entry->setData(Qt::UserRole, code);
        lvLinguagem->addItem(entry);
    }
    // The panel takes only the height its shown parts need: none while they are hidden.
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    lbLinguagem->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(lbLinguagem);
    layout->addWidget(lvLinguagem);
    // The parts are hidden one by one, not through Panel1, because tbLinguagemClick asks the list
    // for its own hidden flag.
    lbLinguagem->hide();
    lvLinguagem->hide();
    connect(lvLinguagem->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmPrincipal::lvLinguagemSelectItem);
}

// The order of the panels matters: StatusPanel finds them by position, and the service's status
// text goes to number 1.
void TfmPrincipal::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const struct {
        const char* text;
        int width;
    } panels[] = {{"Socket 1", 50}, {"", 120}, {"Socket 2", 50}, {"", 50}};
    for (const auto& panel : panels) {
        auto* label = new QLabel(design(panel.text), StatusBar1);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setMinimumWidth(panel.width);
        // The last panel takes the spare width. The address test works because the loop holds a
        // reference; a copy would not match any element.
        StatusBar1->addWidget(label, &panel == &panels[3] ? 1 : 0);
    }
    setStatusBar(StatusBar1);
}

// The menu is built even without a system tray, since showServersOn sets miDesconectar in either
// case; just showing the icon depends on the tray.
void TfmPrincipal::buildTray() {
    pmPrincipal = new QMenu(this);
    pmPrincipal->setObjectName(QStringLiteral("pmPrincipal"));
    auto item = [this](const char* text, int image) {
        QAction* action = pmPrincipal->addAction(design(text));
        setImage(*action, image);
        return action;
    };
    miVisualizar = item("Visualizar", 8);
    miDesconectar = item("Desconectar", ServersOnImage);
    miAtualizar = item("Atualizar Valores", 2);
    pmPrincipal->addSeparator();
    miSair = item("Sair", 7);
    connect(miVisualizar, &QAction::triggered, this, &TfmPrincipal::VisualizarClick);
    // Shares the toolbar button's handler, so both switch the servers on or off by the same path.
    connect(miDesconectar, &QAction::triggered, this, &TfmPrincipal::tbConectarClick);
    connect(miAtualizar, &QAction::triggered, this, &TfmPrincipal::tbRefreshClick);
    // Leaves at once, whereas tbSairClick asks first.
    connect(miSair, &QAction::triggered, this, &TfmPrincipal::SairClick);

    TrayIcon1 = new QSystemTrayIcon(images::ProgramIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(design(Title));
    TrayIcon1->setContextMenu(pmPrincipal);
    if (trayAvailable_) {
        TrayIcon1->show();
    }
}

// An object that is neither a tool button nor an action gets the number recorded but no icon.
void TfmPrincipal::setImage(QObject& item, int index) {
    item.setProperty(ImageProperty, index);
    const QIcon icon = images::PrincipalIcon(index);
    if (auto* button = qobject_cast<QToolButton*>(&item)) {
        button->setIcon(icon);
    } else if (auto* action = qobject_cast<QAction*>(&item)) {
        action->setIcon(icon);
    }
}

int TfmPrincipal::ImageOf(const QObject& item) {
    const QVariant index = item.property(ImageProperty);
    // -1 stands for "no picture set", as 0 is a valid picture number.
    return index.isValid() ? index.toInt() : -1;
}

int TfmPrincipal::LanguageCode() const {
    return service_.settings().Linguagem;
}

QLabel* TfmPrincipal::StatusPanel(int index) const {
    // value() gives a null pointer for an index out of range, where operator[] would be undefined.
    return gui::StatusPanels(*StatusBar1).value(index);
}

void TfmPrincipal::showLanguageImage(int code) {
    setImage(*tbLinguagem, code);
}

// The picture shows the present state, but the menu caption names what a click will do: with the
// servers on, the lamp is green and the caption is the Disconnect text.
void TfmPrincipal::showServersOn(bool on) {
    setImage(*tbConectar, on ? ServersOnImage : ServersOffImage);
    setImage(*miDesconectar, on ? ServersOnImage : ServersOffImage);
    miDesconectar->setText(win1252::toUnicode(
        service_.messages().ObjectText[on ? message::Disconnect : message::Connect]));
}

void TfmPrincipal::reportListenerFailure(int port) {
    const MessageTables& m = service_.messages();
    const std::string text =
        language::FillPlaceholder(m.MessageBoxText[message::PortInUse], "%d", std::to_string(port));
    QMessageBox box(QMessageBox::Critical,
                    win1252::toUnicode(m.MessageBoxCaption[message::SocketError]),
                    win1252::toUnicode(text), QMessageBox::Ok, this);
    // exec() runs its own event loop, so signals of the service can still arrive while the box is
    // open.
    box.exec();
}

void TfmPrincipal::reportError(const QString& what) {
    QMessageBox box(QMessageBox::Critical,
                    win1252::toUnicode(service_.messages().MessageBoxCaption[message::SocketError]),
                    what, QMessageBox::Ok, this);
    box.exec();
}

void TfmPrincipal::tbConectarClick() {
    // A switch-on that cannot listen leaves the button showing "on", as after any command
    // it ran; the service's failure box says why nothing listens, and the next press
    // switches off.
    service_.ConnectCommand();
}

void TfmPrincipal::tbRefreshClick() {
    service_.RefreshCommand();
}

void TfmPrincipal::tbExplorarClick() {
    OpenFolder(service_.folder());
}

void TfmPrincipal::tbArquivoINIClick() {
    // No separator is put between the two parts, so the folder has to bring its own.
    const std::string path = service_.folder() + settings::FileName;
    if (platform::FileExists(path)) {
        OpenTextFile(path);
        return;
    }
    const MessageTables& m = service_.messages();
    QMessageBox box(QMessageBox::Question,
                    win1252::toUnicode(m.MessageBoxCaption[message::NoticeCaption]),
                    win1252::toUnicode(m.MessageBoxText[message::CreateSettingsFile]),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (box.exec() == QMessageBox::Yes) {
        // Opens the configuration window and no more; the file is not created here.
        tbConfiguracaoClick();
    }
}

void TfmPrincipal::tbConfiguracaoClick() {
    // Made on first use and kept, so the signal is connected once and later clicks show the same
    // window.
    if (!fmConfiguracao_) {
        fmConfiguracao_ = std::make_unique<TfmConfiguracao>(service_);
        // Closing the configuration window brings this one back.
        connect(fmConfiguracao_.get(), &TfmConfiguracao::closed, this, &TfmPrincipal::ShowWindow);
    }
    fmConfiguracao_->show();
    fmConfiguracao_->raise();
    fmConfiguracao_->activateWindow();
    // hide() and not HideWindow, which would leave a minimised window behind when there is no
    // tray.
    hide();
    emit configurationRequested();
}

void TfmPrincipal::tbLinguagemClick() {
    // isHidden reads the list's own flag; isVisible would also be false whenever a parent is
    // hidden.
    const bool show = lvLinguagem->isHidden();
    lbLinguagem->setVisible(show);
    lvLinguagem->setVisible(show);
}

void TfmPrincipal::hideLanguageList() {
    lbLinguagem->hide();
    lvLinguagem->hide();
}

void TfmPrincipal::tbSairClick() {
    const MessageTables& m = service_.messages();
    QMessageBox box(QMessageBox::Question,
                    win1252::toUnicode(m.MessageBoxCaption[message::ExitCaption]),
                    win1252::toUnicode(m.MessageBoxText[message::ConfirmExit]),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Any answer but Yes puts the window away instead of leaving it open.
    if (box.exec() == QMessageBox::Yes) {
        SairClick();
    } else {
        HideWindow();
    }
}

void TfmPrincipal::VisualizarClick() {
    // A minimised window still counts as visible to Qt, so both tests are needed to bring it back.
    if (isVisible() && !isMinimized()) {
        HideWindow();
    } else {
        ShowWindow();
    }
}

// MayClose must be set before close(), because closeEvent runs inside that call and would
// otherwise only put the window away.
void TfmPrincipal::SairClick() {
    MayClose = true;
    close();
}

// Without a tray icon a hidden window would leave the user nothing to click, so it is minimised
// instead.
void TfmPrincipal::HideWindow() {
    if (trayAvailable_) {
        hide();
    } else {
        showMinimized();
    }
}

void TfmPrincipal::ShowWindow() {
    showNormal();
    raise();
    activateWindow();
}

// Works once per run: the flag is cleared after the first terminal, so later ones do not take away
// a window the user has reopened.
void TfmPrincipal::onTerminalAccepted() {
    if (HideOnFirstTerminal) {
        HideWindow();
        HideOnFirstTerminal = false;
    }
}

void TfmPrincipal::lvLinguagemSelectItem(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    // Every entry whose selection state changed, the one losing it first; the switch
    // itself ignores the entry of the language in force.
    for (const QItemSelection* change : {&deselected, &selected}) {
        // With 9 in force and 10 clicked, the deselected 9 equals the current code and does
        // nothing, then the selected 10 makes the switch.
        for (const QModelIndex& entry : change->indexes()) {
            LanguageSwitch(entry.data(Qt::UserRole).toInt());
        }
    }
}

// The service goes first, because the code in force is read from its settings. Then Qt's texts,
// this window's texts and the live screens follow. A missing Qt translation does not stop the
// switch, as the result of UseQtTranslations is not used.
void TfmPrincipal::LanguageSwitch(int code) {
    if (code == LanguageCode()) {
        return;
    }
    // The service moves the answer screens, stores and loads the language, marks the
    // configuration window's language pending and leaves the restart notice in the log.
    service_.SwitchLanguage(code);
    gui::UseQtTranslations(code);
    gui::ApplyLanguage(*this, service_.folder(), code);
    LiveScreens->RedrawAll();
    ShowWindow();
}

void TfmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A language change left pending is applied when the window is next shown. The flag is cleared
    // first, so a further show event meanwhile does not repeat the work, and the code is read now,
    // so the latest one counts.
    if (LanguagePending) {
        LanguagePending = false;
        gui::ApplyLanguage(*this, service_.folder(), LanguageCode());
        LiveScreens->RedrawAll();
    }
}

// Without MayClose the event is ignored, which keeps the window and the service alive. Otherwise
// the service is stopped before the event loop is told to end; quit() is explicit, so the end does
// not depend on which other windows remain.
void TfmPrincipal::closeEvent(QCloseEvent* event) {
    if (!MayClose) {
        HideWindow();
        event->ignore();
        return;
    }
    service_.Stop();
    event->accept();
    QCoreApplication::quit();
}

bool TfmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tbConectar && event->type() == QEvent::Enter) {
        // Asks the server itself rather than the button's picture, which can show "on" while
        // nothing is listening. Fetching the text at each entry also keeps it in the current
        // language.
        const bool listening = service_.server().isListening();
        tbConectar->setToolTip(win1252::toUnicode(
            service_.messages()
                .ObjectText[listening ? message::Listening : message::NotListening]));
    }
    // The event is passed on, so the button still gets its own hover handling.
    return QMainWindow::eventFilter(watched, event);
}
