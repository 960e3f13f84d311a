#include "gui/configuration/TfmConfiguracao.h"

#include "gui/WidgetText.h"
#include "gui/configuration/MessageTab.h"
#include "gui/configuration/ProductTableViewer.h"

#include "gui/ApplyLanguage.h"
#include "gui/PrincipalImages.h"
#include "gui/TfmPrincipal.h"
#include "gui/configuration/SettingsTab.h"
#include "gui/configuration/UdpTab.h"
#include "platform/DesktopPrograms.h"
#include "platform/Win1252.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTabRules.h"
#include "terminal/TerminalService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using gui::design;

// How long a tool tip stays visible, for every widget of the program.
constexpr int ToolTipMs = 8000;

} // namespace

TfmConfiguracao::TfmConfiguracao(TerminalService& service, TfmPrincipal& principal, QWidget* parent)
    : QWidget(parent, Qt::Window), OpenFolder(platform::OpenFolder),
      OpenTextFile(platform::OpenTextFile), service_(service), principal_(principal) {
    setObjectName(QStringLiteral("fmConfiguracao"));
    setWindowTitle(design("Configura\xe7\xe3o"));
    setWindowIcon(images::ProgramIcon());

    buildToolBar();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new SettingsTab(PageControl1);
    TabSheet1->ProgramFolder = QString::fromStdString(win1252::toLocalPath(service_.folder()));
    TabSheet2 = new MessageTab(service_.folder(), PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new UdpTab(service_.messages(), PageControl1);
    PageControl1->addTab(TabSheet1, design("Configura\xe7\xe3o"));
    PageControl1->addTab(TabSheet2, design("Mensagem"));
    PageControl1->addTab(TabSheet3, design("UDP"));
    PageControl1->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(PageControl1, 1);
    resize(760, 520);

    connect(TabSheet1->btmOK, &QAbstractButton::clicked, this, &TfmConfiguracao::btmOKClick);
    // The product table viewer fills the settings tab's viewer area and reads the table
    // path the tab holds.
    Viewer = new ProductTableViewer(service_.messages(), TabSheet1->pnViewer);
    auto* viewerLayout = new QVBoxLayout(TabSheet1->pnViewer);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    viewerLayout->addWidget(Viewer);
    const auto heldTablePath = [this] {
        return QString::fromStdString(win1252::toLocalPath(TabSheet1->fields().TabelaPath));
    };
    Viewer->SetOpenFile([this, heldTablePath] {
        TabSheet1->sbOpenFileClick();
        return heldTablePath();
    });
    connect(TabSheet1->sbOpenFile, &QToolButton::clicked, this,
            [this, heldTablePath] { Viewer->SetTablePath(heldTablePath()); });
    TabSheet1->TableNameRefused = [this](const QString& path) {
        // The name goes into the text as it is: Windows-1252 cannot spell it.
        const MessageTables& m = service_.messages();
        QString text = win1252::toUnicode(m.MessageBoxText[message::NameOutsideCodePage]);
        if (const qsizetype at = text.indexOf(QLatin1String("%s")); at >= 0) {
            text.replace(at, 2, QFileInfo(path).fileName());
        }
        QMessageBox box(QMessageBox::Warning,
                        win1252::toUnicode(m.MessageBoxCaption[message::NoticeCaption]), text,
                        QMessageBox::Ok, this);
        box.exec();
    };
    // The screen editor's side of the window.
    EditorHasUnsavedChanges = [this] { return TabSheet2->HasUnsavedChanges(); };
    EditorSave = [this] { TabSheet2->Save(); };
    EditorRefreshFileLists = [this] { TabSheet2->RefreshFileLists(); };
    connect(TabSheet2, &MessageTab::RefreshRequested, this,
            [this] { principal_.tbRefreshClick(); });
    connect(TabSheet2, &MessageTab::ScreenFilesEmptied, this,
            [this] { service_.EmptyScreenSet(); });
    // The UDP status line speaks of the last press only while its tab stays in view.
    connect(PageControl1, &QTabWidget::currentChanged, TabSheet3->lbBroadCast, &QLabel::clear);
}

TfmConfiguracao::~TfmConfiguracao() = default;

void TfmConfiguracao::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    auto button = [this](const char* name, int image, const char* hint) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(images::PrincipalIcon(image));
        b->setToolTip(design(hint));
        ToolBar1->addWidget(b);
        return b;
    };
    tbExplorer = button("tbExplorer", 0, "Explorar");
    tbIniFile = button("tbIniFile", 1, "Abrir arquivo de configura\xe7\xe3o");
    connect(tbExplorer, &QToolButton::clicked, this, &TfmConfiguracao::tbExplorerClick);
    connect(tbIniFile, &QToolButton::clicked, this, &TfmConfiguracao::tbIniFileClick);
}

void TfmConfiguracao::tbExplorerClick() {
    OpenFolder(service_.folder()); // a failing start is ignored
}

void TfmConfiguracao::tbIniFileClick() {
    OpenTextFile(service_.folder() + settings::FileName);
}

bool TfmConfiguracao::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return handled;
}

void TfmConfiguracao::FormActivate() {
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->setToolTipDuration(ToolTipMs);
    }
    if (principal_.ConfigLanguagePending) {
        principal_.ConfigLanguagePending = false;
        language::ApplyLanguage(*this, service_.folder(), principal_.LanguageCode());
        TabSheet2->LanguageChanged(principal_.LanguageCode(), service_.messages());
        TabSheet1->loadFields(settings::LoadSettingsFields(service_.folder()));
    }
    SavedPortText = TabSheet1->edPorta->text();
    Viewer->SetTablePath(
        QString::fromStdString(win1252::toLocalPath(TabSheet1->fields().TabelaPath)));
    if (EditorRefreshFileLists) {
        EditorRefreshFileLists();
    }
    TabSheet3->SetDefaults(TabSheet1->edPorta->text());
}

void TfmConfiguracao::btmOKClick() {
    const int page = TabSheet1->ShownSubPage();
    SettingsFields fields = TabSheet1->fields();
    if (page == 0 && fields.edTabelaProduto.empty()) {
        TabSheet1->sbOpenFileClick();
        fields = TabSheet1->fields();
    }
    const std::string focus = settings::FillSearchDefaults(page, fields);
    TabSheet1->showFields(fields);
    if (!focus.empty()) {
        TabSheet1->focusField(focus);
    }
    if (EditorDisableSave) {
        EditorDisableSave();
    }
    const bool serverWasRunning = service_.serversOn();
    const bool written =
        settings::SaveSettings(service_.folder(), principal_.LanguageCode(),
                               static_cast<std::uint8_t>(page), fields, [this](SettingsFields& f) {
                                   // The writer offers the chooser once more while no table is
                                   // named.
                                   if (TabSheet1->sbOpenFileClick()) {
                                       f = TabSheet1->fields();
                                   }
                               });
    TabSheet1->showFields(fields);
    if (!written) {
        QMessageBox box(
            QMessageBox::Critical, win1252::toUnicode(service_.messages().MessageBoxCaption[0]),
            QString::fromStdString(win1252::toLocalPath(service_.folder() + settings::FileName)),
            QMessageBox::Ok, this);
        box.exec();
    }
    const bool restart =
        settings::PortChangeNeedsRestart(serverWasRunning, win1252::fromUnicode(SavedPortText),
                                         win1252::fromUnicode(TabSheet1->edPorta->text()));
    if (restart) {
        principal_.tbConectarClick(); // stops the server on the old port
    }
    principal_.tbRefreshClick();
    if (restart) {
        principal_.tbConectarClick(); // starts it on the new one
    }
}

void TfmConfiguracao::closeEvent(QCloseEvent* event) {
    if (EditorHasUnsavedChanges && EditorHasUnsavedChanges()) {
        const MessageTables& m = service_.messages();
        QMessageBox box(QMessageBox::Question, win1252::toUnicode(m.MessageBoxCaption[2]),
                        win1252::toUnicode(m.MessageBoxText[3]), QMessageBox::Yes | QMessageBox::No,
                        this);
        if (box.exec() == QMessageBox::Yes) {
            if (EditorSave) {
                EditorSave();
            }
            btmOKClick();
        }
    }
    principal_.tbRefreshClick();
    event->accept(); // hides; the window lives on
    principal_.ShowWindow();
}
