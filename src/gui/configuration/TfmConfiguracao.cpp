#include "gui/configuration/TfmConfiguracao.h"

#include "gui/ApplyLanguage.h"
#include "gui/PrincipalImages.h"
#include "gui/WidgetText.h"
#include "gui/configuration/MessageTab.h"
#include "gui/configuration/ProductTableViewer.h"
#include "gui/configuration/ScreenEditorPage.h"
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
#include <QMessageBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using gui::design;

// How long a tool tip stays visible, for every widget of the program.
constexpr int ToolTipMs = 8000;

} // namespace

TfmConfiguracao::TfmConfiguracao(TerminalService& service, QWidget* parent)
    : QWidget(parent, Qt::Window), OpenFolder(platform::OpenFolder),
      OpenTextFile(platform::OpenTextFile), service_(service) {
    setObjectName(QStringLiteral("fmConfiguracao"));
    setWindowTitle(design("Configura\xe7\xe3o"));
    setWindowIcon(images::ProgramIcon());

    buildToolBar();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new SettingsTab(PageControl1);
    TabSheet1->ProgramFolder = QString::fromStdString(win1252::toLocalPath(service_.folder()));
    // The screen editor is laid out for a wider screen than 1024 dots: its page scrolls
    // where the window is narrower. The scrolling page is the tab TabSheet2 of the
    // language files.
    auto* editorPage = new QScrollArea(PageControl1);
    editorPage->setObjectName(QStringLiteral("TabSheet2"));
    editorPage->setFrameShape(QFrame::NoFrame);
    editorPage->setWidgetResizable(true);
    TabSheet2 = new MessageTab(service_.folder(), editorPage);
    TabSheet2->setObjectName(QStringLiteral("MessageTab"));
    editorPage->setWidget(TabSheet2);
    TabSheet3 = new UdpTab(service_.messages(), PageControl1);
    PageControl1->addTab(TabSheet1, design("Configura\xe7\xe3o"));
    PageControl1->addTab(editorPage, design("Mensagem"));
    PageControl1->addTab(TabSheet3, design("UDP"));
    PageControl1->setCurrentIndex(0);
    editorPage_ = std::make_unique<ScreenEditorPage>(*TabSheet2);
    pages_ = {TabSheet1, editorPage_.get(), TabSheet3};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(PageControl1, 1);
    resize(760, 520);

    connect(TabSheet1, &SettingsTab::saveRequested, this, &TfmConfiguracao::btmOKClick);
    buildViewer();
    connect(TabSheet2, &MessageTab::RefreshRequested, this, [this] { service_.RefreshCommand(); });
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
    connect(TabSheet2, &MessageTab::ScreenFilesEmptied, this,
            [this] { service_.EmptyScreenSet(); });
    // The UDP status line speaks of the last press only while its tab stays in view.
    connect(PageControl1, &QTabWidget::currentChanged, TabSheet3, &UdpTab::ClearStatus);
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

void TfmConfiguracao::buildViewer() {
    // The product table viewer fills the settings tab's viewer area and reads the table
    // path the tab holds.
    Viewer = new ProductTableViewer(service_.messages(), TabSheet1->viewerArea());
    Viewer->setObjectName(QStringLiteral("Viewer"));
    auto* viewerLayout = new QVBoxLayout(TabSheet1->viewerArea());
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    viewerLayout->addWidget(Viewer);
    const auto heldTablePath = [this] {
        return QString::fromStdString(win1252::toLocalPath(TabSheet1->tablePath()));
    };
    Viewer->SetOpenFile([this, heldTablePath] {
        TabSheet1->sbOpenFileClick();
        return heldTablePath();
    });
    connect(TabSheet1, &SettingsTab::tableChosen, this,
            [this, heldTablePath] { Viewer->SetTablePath(heldTablePath()); });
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
    if (service_.TakeConfigLanguagePending()) {
        gui::ApplyLanguage(*this, service_.folder(), service_.languageCode());
        TabSheet1->LanguageApplied();
        TabSheet2->LanguageChanged(service_.languageCode(), service_.messages());
        const SettingsFields stored = settings::LoadSettingsFields(service_.folder());
        for (ConfigurationPage* page : pages_) {
            page->LoadSettings(stored);
        }
    }
    savedPortText_ = TabSheet1->portText();
    Viewer->SetTablePath(QString::fromStdString(win1252::toLocalPath(TabSheet1->tablePath())));
    TabSheet2->RefreshFileLists();
    TabSheet3->SetDefaults(TabSheet1->portText());
}

void TfmConfiguracao::btmOKClick() {
    // A value the service would refuse stops the Save before any page saves anything.
    if (const std::optional<SettingsTab::Refused> refused = TabSheet1->RefusedValue()) {
        const MessageTables& m = service_.messages();
        QMessageBox box(QMessageBox::Warning,
                        win1252::toUnicode(m.MessageBoxCaption[message::NoticeCaption]),
                        refused->text, QMessageBox::Ok, this);
        box.exec();
        // The box to mend keeps the focus once the message is closed.
        refused->box->setFocus(Qt::OtherFocusReason);
        return;
    }
    SettingsFields fields;
    for (ConfigurationPage* page : pages_) {
        page->SaveSettings(fields);
    }
    const bool serverWasRunning = service_.serversOn();
    std::string problem;
    const bool written = settings::SaveSettings(
        service_.folder(), service_.languageCode(), static_cast<std::uint8_t>(fields.cbSistemaPSQ),
        fields,
        [this](SettingsFields& f) {
            // The writer offers the chooser once more while no table is named.
            if (TabSheet1->sbOpenFileClick()) {
                const SettingsFields chosen = TabSheet1->fields();
                f.TabelaPath = chosen.TabelaPath;
                f.edTabelaProduto = chosen.edTabelaProduto;
                f.cbTipoDoArquivo = chosen.cbTipoDoArquivo;
            }
        },
        &problem);
    // The writer may have filled defaults: the window shows what it wrote.
    TabSheet1->LoadSettings(fields);
    if (!written) {
        reportSaveFailure(problem);
    }
    const bool restart =
        settings::PortChangeNeedsRestart(serverWasRunning, win1252::fromUnicode(savedPortText_),
                                         win1252::fromUnicode(TabSheet1->portText()));
    if (restart) {
        service_.ConnectCommand(); // stops the server on the old port
    }
    service_.RefreshCommand();
    if (restart) {
        service_.ConnectCommand(); // starts it on the new one
    }
}

void TfmConfiguracao::reportSaveFailure(const std::string& reason) {
    // That nothing was saved (in the language in force), which file, and the system's why.
    const MessageTables& m = service_.messages();
    const QString text =
        win1252::toUnicode(m.MessageBoxText[message::CannotCreateFile]) + QStringLiteral("\n\n") +
        QString::fromStdString(win1252::toLocalPath(service_.folder() + settings::FileName)) +
        QStringLiteral("\n") + QString::fromLocal8Bit(reason.c_str());
    QMessageBox box(QMessageBox::Critical,
                    win1252::toUnicode(m.MessageBoxCaption[message::NoticeCaption]), text,
                    QMessageBox::Ok, this);
    box.exec();
}

void TfmConfiguracao::closeEvent(QCloseEvent* event) {
    if (editorPage_->Changed()) {
        const MessageTables& m = service_.messages();
        QMessageBox box(QMessageBox::Question,
                        win1252::toUnicode(m.MessageBoxCaption[message::SaveCaption]),
                        win1252::toUnicode(m.MessageBoxText[message::ConfirmSave]),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (box.exec() == QMessageBox::Yes) {
            TabSheet2->Save();
            btmOKClick();
        }
    }
    service_.RefreshCommand();
    event->accept(); // hides; the window lives on
    emit closed();
}
