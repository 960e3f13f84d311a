/*
 * Runs the screen editor page by wiring its child panels to handlers that load, draw, save and
 * delete screen files. A change in the rows goes to GeraImagem, which gathers the controls with
 * ScreenFromRows, draws into preview_ and hands the picture to the preview pane. Three public
 * fields steer the handlers: CurrentRow is the row that the sliders and the font dialog act on,
 * Updating holds redraws back while code fills the controls, and EditMode decides whether a save
 * overwrites the chosen file or takes a free name. sbNovoClick or sbEditClick opens the rows for
 * editing, and sbSalvarClick closes them again.
 */
#include "gui/configuration/MessageTab.h"

#include "gui/configuration/EditorRowsPanel.h"
#include "gui/configuration/HintButton.h"
#include "gui/configuration/PreviewPane.h"
#include "gui/configuration/SchedulePanel.h"
#include "gui/configuration/ScreenFileLists.h"
#include "language/LanguageFiles.h"
#include "language/LanguageValues.h"
#include "platform/DesktopPrograms.h"
#include "platform/Win1252.h"
#include "screens/DefaultScreens.h"
#include "screens/EditorFiles.h"
#include "screens/EditorPreview.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFile.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>
#include <QVBoxLayout>
#include <optional>
#include <vector>

namespace editor = screens::editor;

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// The built-in Portuguese messages serve until LanguageChanged supplies others. ConnectParts has
// to run after the rows, preview pane and file lists exist, because it connects to their signals
// through the member pointers.
MessageTab::MessageTab(const std::string& programFolder, QWidget* parent)
    : QWidget(parent), screenFolder_(programFolder + screens::cfg::FolderName),
      tables_(language::BuiltInMessageTables(language::Portuguese)),
      openPicture_(platform::OpenPicture), preview_(std::make_unique<EditorPreview>()) {
    setObjectName(QStringLiteral("TabSheet2"));
    previewPane_ = new PreviewPane(this);
    rows_ = new EditorRowsPanel(this);
    files_ = new ScreenFileLists(screenFolder_, this);
    auto* left = new QVBoxLayout;
    left->addWidget(previewPane_);
    left->addWidget(files_);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addSpacing(40); // the rows start level with the preview's top
    right->addWidget(rows_);
    right->addWidget(BuildScreenOptions());
    schedule_ = new SchedulePanel(this);
    right->addWidget(schedule_);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(8);
    columns->addLayout(right);
    columns->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 2, 4, 4);
    page->addWidget(BuildButtons(), 0, Qt::AlignLeft);
    page->addLayout(columns, 1);
    previewPane_->ShowPicture(preview_->full());
    ConnectParts();
    RefreshFileLists();
    rows_->ShowRowLabel(CurrentRow, true);
}

// Defined here, where EditorPreview is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
MessageTab::~MessageTab() = default;

QWidget* MessageTab::BuildButtons() {
    // The panel lies above the page's controls and is seen only with this page.
    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    auto* row = new QHBoxLayout(pnButtons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    sbNovo = new HintButton("sbNovo", QStringLiteral("Novo"), pnButtons);
    sbEdit = new HintButton("sbEdit", QStringLiteral("Editar"), pnButtons);
    sbSalvar = new HintButton("sbSalvar", QStringLiteral("Salvar"), pnButtons);
    sbExcluir = new HintButton("sbExcluir", QStringLiteral("Excluir"), pnButtons);
    sbFonte = new HintButton("sbFonte", QStringLiteral("Caixa Fonte"), pnButtons);
    sbMSPaint = new HintButton("sbMSPaint", QStringLiteral("Criar arquivo BMP 64x128"), pnButtons);
    for (QToolButton* button : {sbNovo, sbEdit, sbSalvar, sbExcluir, sbFonte, sbMSPaint}) {
        button->setMinimumHeight(28);
        row->addWidget(button);
    }
    // Salvar and Caixa Fonte are enabled only while a screen is open for editing. The state of
    // Salvar also answers HasUnsavedChanges, so it is more than appearance.
    sbSalvar->setEnabled(false);
    sbFonte->setEnabled(false);
    connect(sbNovo, &QToolButton::clicked, this, [this] { sbNovoClick(); });
    connect(sbEdit, &QToolButton::clicked, this, [this] { sbEditClick(); });
    connect(sbSalvar, &QToolButton::clicked, this, [this] { sbSalvarClick(); });
    connect(sbExcluir, &QToolButton::clicked, this, [this] { sbExcluirClick(); });
    connect(sbFonte, &QToolButton::clicked, this, [this] { sbFonteClick(); });
    connect(sbMSPaint, &QToolButton::clicked, this, [this] { sbMSPaintClick(); });
    return pnButtons;
}

QWidget* MessageTab::BuildScreenOptions() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 8, 0, 0);
    cbTelaInvertida = new QCheckBox(QStringLiteral("Tela Invertida"), panel);
    cbTelaInvertida->setObjectName(QStringLiteral("cbTelaInvertida"));
    // clicked is emitted for the user's action and not for setChecked, so loading a file can set
    // the box without causing a redraw.
    connect(cbTelaInvertida, &QCheckBox::clicked, this, [this] { GeraImagem(); });
    sbLimparCampo = new HintButton("sbLimparCampo", QStringLiteral("Limpar Textos"), panel);
    connect(sbLimparCampo, &QToolButton::clicked, this, [this] { sbLimparCampoClick(); });
    lbDeletePlano = Label(panel, "lbDeletePlano", "Remover plano de fundo");
    lbDeletePlano->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lbDeletePlano->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter turns a mouse release on it into
    // lbDeletePlanoClick.
    lbDeletePlano->installEventFilter(this);
    grid->addWidget(cbTelaInvertida, 0, 0);
    grid->addWidget(sbLimparCampo, 0, 1, Qt::AlignLeft);
    grid->addWidget(lbDeletePlano, 1, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    return panel;
}

// The row change signals stay silent until AttachRowEvents is called by sbNovoClick or
// sbEditClick. The lambdas call the same public handlers that other code may call directly.
void MessageTab::ConnectParts() {
    connect(rows_, &EditorRowsPanel::BoxChanged, this, [this] { GeraImagem(); });
    connect(rows_, &EditorRowsPanel::StyleChanged, this, [this] { GeraImagem(); }); // cbStyleChange
    connect(rows_, &EditorRowsPanel::TextClicked, this, [this](int row) { EditSelectClick(row); });
    connect(rows_, &EditorRowsPanel::EnterPressed, this, [this](int row) { CamposKeyPress(row); });
    connect(previewPane_, &PreviewPane::TrackBarMoved, this, &MessageTab::TrackBar1Change);
    connect(files_, &ScreenFileLists::CfgChosen, this, [this] { flbArquivoCFGClick(); });
    connect(files_, &ScreenFileLists::BmpChosen, this, [this] { flbArquivoBMPClick(); });
    connect(files_, &ScreenFileLists::DeleteCfg, this, [this] { sbExcluirClick(); });
    connect(files_, &ScreenFileLists::DeleteBmp, this, [this] { ExcluirArquivoBMP1Click(); });
    connect(files_, &ScreenFileLists::WriteDefaultScreens, this, [this] { CriarCFGpadro1Click(); });
}

// Resets the rows and empties the schedule but leaves the picture as it is; callers redraw or
// clear the preview themselves.
void MessageTab::ResetRows(bool fill) {
    editor::EditorRows rows;
    editor::ResetRows(rows, fill);
    PutRows(rows);
    schedule_->PutText({});
}

// Restores the earlier value of Updating instead of setting false, because flbArquivoCFGClick
// calls this while holding the flag itself. Clearing it here would let the steps that follow there
// draw a half-loaded screen.
void MessageTab::PutRows(const editor::EditorRows& rows) {
    const bool wasUpdating = Updating;
    Updating = true;
    rows_->PutRows(rows);
    Updating = wasUpdating;
}

// Both the preview and the save take their data from here, so the file is written from the same
// controls that the picture shows. The background is whichever picture is chosen in the BMP list
// at that moment.
editor::EditorScreen MessageTab::ScreenFromRows() const {
    editor::EditorScreen screen;
    screen.Rows = rows_->Rows();
    screen.Invertido = cbTelaInvertida->isChecked();
    screen.Agenda = schedule_->Text();
    screen.Arquivo = win1252::fromUnicode(QString::fromStdString(files_->ChosenBmpPath()));
    return screen;
}

void MessageTab::ShowPreview() {
    previewPane_->ShowPicture(preview_->full());
}

void MessageTab::ClearPictures() {
    preview_->Clear();
    ShowPreview();
}

void MessageTab::RefreshFileLists() {
    files_->ReadBmp();
    files_->ReadCfg();
}

QString MessageTab::Text(const std::string& bytes) const {
    return win1252::toUnicode(bytes);
}

// The placeholder is filled while the message is still Windows-1252, so the name is converted to
// that encoding first and the finished text back to Unicode once. Any result other than Yes, such
// as closing the box, counts as a refusal.
bool MessageTab::Ask(int caption, int text, const QString& name) {
    const std::string message = language::FillPlaceholder(
        tables_.MessageBoxText[static_cast<std::size_t>(text)], "%s", win1252::fromUnicode(name));
    return QMessageBox::question(
               this, Text(tables_.MessageBoxCaption[static_cast<std::size_t>(caption)]),
               Text(message), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageTab::Warn(int text) {
    QMessageBox::warning(this, Text(tables_.MessageBoxCaption[message::NoticeCaption]),
                         Text(tables_.MessageBoxText[static_cast<std::size_t>(text)]));
}

// True from sbNovoClick or sbEditClick until the save, even if the user has typed nothing.
bool MessageTab::HasUnsavedChanges() const {
    return sbSalvar->isEnabled();
}

// Only stores the values; they take effect the next time a message, a caption or the default
// screens are produced.
void MessageTab::LanguageChanged(int languageCode, const MessageTables& tables) {
    languageCode_ = languageCode;
    tables_ = tables;
}

void MessageTab::SetPictureOpener(std::function<bool(const std::string&)> opener) {
    openPicture_ = std::move(opener);
}

// The sliders are updated before the Updating test, so they follow the editing state even when the
// drawing is held back.
void MessageTab::GeraImagem() {
    previewPane_->ShowTrackBars(rows_->Editing());
    if (Updating) {
        return;
    }
    preview_->Draw(ScreenFromRows());
    ShowPreview();
}

// The old row is unmarked before CurrentRow is overwritten, since nothing else remembers it. A row
// outside the range falls back to 0, so 12 selects row 0. Updating is simply cleared at the end,
// so do not call this while another handler relies on the flag.
void MessageTab::EditSelectClick(int row) {
    rows_->ShowRowLabel(CurrentRow, false);
    CurrentRow = static_cast<std::uint8_t>(row >= 0 && row < editor::RowCount ? row : 0);
    // Stops the sliders from writing back while they are being positioned. With sliders at 10 and
    // 20 and a new row at 50 and 5, a TrackBarMoved from the first setValue would store 50 and 20
    // in the row, and its Y of 5 would be lost before the next line reads it.
    Updating = true;
    previewPane_->Across()->setValue(rows_->XPosition(CurrentRow));
    previewPane_->Down()->setValue(rows_->YPosition(CurrentRow));
    Updating = false;
    rows_->ShowRowLabel(CurrentRow, true);
    previewPane_->SetCaption(Text(language::FillPlaceholder(
        tables_.ObjectText[message::SelectedField], "%d", std::to_string(CurrentRow))));
}

// Draws first, because typing in a text box raises no change signal and Enter is what brings the
// text into the preview. An empty text keeps the focus where it is; otherwise the selection moves
// on and wraps from the last row to row 0.
void MessageTab::CamposKeyPress(int row) {
    GeraImagem();
    if (!rows_->TextBox(row)->text().isEmpty()) {
        EditSelectClick((CurrentRow + 1) % editor::RowCount);
        rows_->TextBox(CurrentRow)->setFocus();
    }
}

// Outside editing a moved slider is put back to 0, and this test comes before the one on Updating,
// so it applies during guarded changes too. While editing, both slider values are written
// whichever one moved; the boxes then signal their change, and that redraws the preview.
void MessageTab::TrackBar1Change(QSlider* moved) {
    if (!rows_->Editing()) {
        moved->setValue(0);
        return;
    }
    if (Updating) {
        return;
    }
    rows_->SetXY(CurrentRow, previewPane_->Across()->value(), previewPane_->Down()->value());
}

void MessageTab::sbFonteClick() {
    if (!rows_->TextBox(CurrentRow)->isEnabled()) {
        return;
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this);
    // Cancelling the dialog leaves the row alone, and so does a row without text, whatever font
    // was picked.
    if (!ok || rows_->TextBox(CurrentRow)->text().isEmpty()) {
        return;
    }
    rows_->ApplyFont(CurrentRow, font);
}

void MessageTab::sbLimparCampoClick() {
    if (!rows_->Editing()) {
        return;
    }
    Updating = true;
    rows_->ClearTexts();
    Updating = false;
    // Has to be called explicitly, because clearing the text boxes emits no change signal. It
    // draws once for the whole set of rows.
    GeraImagem();
}

// The rows are emptied before the path is tested, so having no file chosen leaves blank rows.
// Loading a file also disables the rows and the schedule; sbEditClick has to be used to change the
// loaded screen.
void MessageTab::flbArquivoCFGClick() {
    previewPane_->SetCaption(Text(tables_.ObjectText[message::PreviewCaption]));
    ResetRows(false);
    const std::string path = files_->ChosenCfgPath();
    if (path.empty()) {
        return;
    }
    if (rows_->Editing()) {
        rows_->EnableRows(false);
        schedule_->EnableBoxes(false);
    }
    // Held until the rows, schedule, picture choice and inversion are in place, so that signals
    // raised on the way do not draw a mix of the old and the new screen. The single GeraImagem
    // after it draws the result.
    Updating = true;
    const editor::EditorScreen screen = editor::ReadEditorScreen(path);
    // A reading problem is reported but does not stop the load: whatever the returned screen holds
    // is still shown.
    if (!screen.Problem.empty()) {
        QMessageBox::warning(this, Text(tables_.MessageBoxCaption[message::NoticeCaption]),
                             QString::fromLocal8Bit(screen.Problem.c_str()));
    }
    PutRows(screen.Rows);
    schedule_->PutText(screen.Agenda);
    files_->ChooseBmp(
        QString::fromStdString(win1252::toLocalPath(editor::FileNamePart(screen.Arquivo))));
    cbTelaInvertida->setChecked(screen.Invertido);
    Updating = false;
    GeraImagem();
    // Marks row 0 by hand instead of calling EditSelectClick, which would replace the preview
    // caption set at the top with the one for a selected field.
    rows_->ShowRowLabel(CurrentRow, false);
    CurrentRow = 0;
    rows_->ShowRowLabel(CurrentRow, true);
}

// The redraw picks up the new choice through ScreenFromRows. The .cfg file itself is unchanged
// until a save.
void MessageTab::flbArquivoBMPClick() {
    GeraImagem();
    if (!rows_->Editing()) {
        previewPane_->ShowTrackBars(false);
    }
}

void MessageTab::sbNovoClick() {
    ClearPictures();
    // Drops the chosen picture too; otherwise ScreenFromRows would carry the previous background
    // into the new screen.
    files_->ChooseNone();
    rows_->EnableRows(true);
    schedule_->EnableBoxes(true); // "Salvar" writes a new standby screen
    ResetRows(true);
    // On the first use the rows are already filled when the signals are connected. On later uses
    // they are connected beforehand, and the Updating guard in PutRows keeps the fill quiet.
    rows_->AttachRowEvents();
    rows_->TextBox(0)->setFocus();
    // Makes sbSalvarClick write to the first free standby name instead of the chosen file.
    EditMode = false;
    for (QToolButton* button : {sbSalvar, sbExcluir, sbFonte}) {
        button->setEnabled(true);
    }
}

// Reads nothing from disk: the rows already hold the chosen file, loaded by flbArquivoCFGClick
// when it was picked.
void MessageTab::sbEditClick() {
    if (files_->ChosenCfgPath().empty()) {
        Warn(message::ChooseCfgFile);
        return;
    }
    rows_->EnableRows(true);
    // The answer screens keep any schedule they hold, but the server never reads it.
    schedule_->EnableBoxes(editor::IsStandbyFileName(files_->ChosenCfgName().toStdString()));
    rows_->AttachRowEvents();
    rows_->TextBox(0)->setFocus();
    EditMode = true;
    sbSalvar->setEnabled(true);
    sbFonte->setEnabled(true);
    previewPane_->ShowTrackBars(true);
    // Has to come after EnableRows(true): while the rows are disabled, TrackBar1Change puts a
    // moved slider back to 0 instead of leaving it at row 0's position.
    EditSelectClick(0);
}

// With EditMode false this takes a new file name even if no screen was being composed, so code
// calling Save() should ask HasUnsavedChanges first.
void MessageTab::sbSalvarClick() {
    std::optional<std::string> target;
    if (EditMode) {
        if (!files_->ChosenCfgPath().empty()) {
            target = files_->ChosenCfgPath();
        }
    } else {
        target = editor::FirstFreeStandbyFile(screenFolder_);
    }
    // The file is written before ReadCfg below, so a new screen appears in the refreshed list. The
    // target path is also fixed before that refresh can affect the choice.
    if (target) {
        editor::WriteEditorScreen(*target, ScreenFromRows());
    }
    rows_->EnableRows(false);
    schedule_->EnableBoxes(false);
    files_->ReadCfg();
    EditMode = false;
    sbSalvar->setEnabled(false);
    sbFonte->setEnabled(false);
    previewPane_->ShowTrackBars(false);
    EditSelectClick(0);
    emit RefreshRequested();
}

void MessageTab::sbExcluirClick() {
    const QString chosen = files_->ChosenCfgName();
    if (!chosen.isEmpty() && Ask(message::DeleteCaption, message::ConfirmDelete, chosen)) {
        // The question names the chosen file, but the deletion covers the names marked in the
        // list, which can be several.
        editor::DeleteScreenFiles(screenFolder_, files_->MarkedCfgNames());
        files_->ReadCfg();
        files_->ChooseNone();
        ResetRows(false);
        ClearPictures();
    }
    // Stands outside the confirmation, so the signal is also sent when the list was already empty
    // and nothing could be deleted. After a deletion the count is right only because ReadCfg has
    // run.
    if (files_->CfgCount() == 0) {
        emit ScreenFilesEmptied();
    }
}

// Unlike the .cfg command, this deletes just the one chosen picture. The rows and the preview are
// emptied afterwards, since they may still show it.
void MessageTab::ExcluirArquivoBMP1Click() {
    const QString chosen = files_->ChosenBmpName();
    if (chosen.isEmpty() || !Ask(message::DeleteCaption, message::ConfirmDelete, chosen)) {
        return;
    }
    editor::DeleteScreenFiles(screenFolder_, {chosen.toStdString()});
    files_->ReadBmp();
    files_->ChooseNone();
    ResetRows(false);
    ClearPictures();
}

void MessageTab::CriarCFGpadro1Click() {
    // The names arrive as found, then notFound, while WriteDefaultScreen takes notFound first;
    // swapping them would exchange the two files.
    const auto [found, notFound] = settings::AnswerScreenFiles(languageCode_);
    try {
        // WriteDefaultScreen is given the program folder, so the folder name that the constructor
        // appended is cut off the end again. This relies on screenFolder_ still ending in
        // FolderName.
        const std::string folder = screenFolder_.substr(
            0, screenFolder_.size() - std::string(screens::cfg::FolderName).size());
        screens::WriteDefaultScreen(folder, screens::NotFoundScreen, languageCode_, notFound,
                                    found);
        screens::WriteDefaultScreen(folder, screens::FoundScreen, languageCode_, notFound, found);
    } catch (const ScreenError& error) {
        QMessageBox::warning(this, Text(tables_.MessageBoxCaption[message::NoticeCaption]),
                             QString::fromLocal8Bit(error.what()));
    }
    // Runs after a failure as well: if the first screen was written and the second threw, the list
    // still shows the first.
    files_->ReadCfg();
    ClearPictures();
}

void MessageTab::lbDeletePlanoClick() {
    const std::string path = files_->ChosenCfgPath();
    if (path.empty()) {
        return;
    }
    // Changes the file on disk and then reloads it, so the rows are replaced by the file's
    // contents and any editing in progress ends.
    editor::RemoveBackground(path);
    flbArquivoCFGClick();
}

void MessageTab::sbMSPaintClick() {
    const std::optional<std::string> path = editor::CreateNewPicture(screenFolder_);
    // With all names taken nothing is saved and there is nothing to open.
    const bool opened = path && (path->empty() || openPicture_(*path));
    preview_->Clear();
    files_->ReadBmp();
    // The missing path is tested first because opened is false in that case too, and the user
    // should read that the file could not be created, not that no editor was found. An empty path
    // counts as opened and gives no warning. The list is read again before either message, so a
    // new picture is already visible behind it.
    if (!path) {
        Warn(message::CannotCreateFile);
    } else if (!opened) {
        Warn(message::NoImageEditor); // the picture is there, in the list
    }
}

void MessageTab::flbArquivoCFGMouseMove(QListWidget* list) {
    files_->FitMenu(list);
}

bool MessageTab::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release, as a click does, and consumes it; other events go on to the normal
    // handling.
    if (watched == lbDeletePlano && event->type() == QEvent::MouseButtonRelease) {
        lbDeletePlanoClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
