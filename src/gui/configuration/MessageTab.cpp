#include "gui/configuration/MessageTab.h"

#include "language/BuiltInLanguages.h"
#include "language/LanguageFiles.h"
#include "language/LanguageValues.h"
#include "platform/DesktopPrograms.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "screens/DefaultScreens.h"
#include "screens/EditorFiles.h"
#include "screens/EditorPreview.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFile.h"
#include "settings/SettingsFile.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>

namespace editor = screens::editor;

namespace {

// Message table entries of this page.
constexpr int CaptionWarning = 0;
constexpr int CaptionSave = 2;
constexpr int CaptionDelete = 3;
constexpr int TextSaveChange = 3;
constexpr int TextChooseCfg = 4;
constexpr int TextDelete = 5;
constexpr int TextCannotCreate = 7;
constexpr int ObjectPreview = 5;
constexpr int ObjectSelectedField = 7;

// Left edges of the row controls (their header labels stand above them) and the rows' tops.
constexpr int NumberLeft = 526;
constexpr int TextLeft = 585;
constexpr int XLeft = 710;
constexpr int YLeft = 752;
constexpr int SizeLeft = 794;
constexpr int FontLeft = 836;
constexpr int StyleLeft = 991;
// A number box is 25 wide with its up-down arrows beside it.
constexpr int UpDownWidth = 25 + 15;
constexpr int FirstRowTop = 195;
constexpr int RowStep = 25;
constexpr int BoxHeight = 21;

// An edit box with up-down arrows: any text can be typed, and the arrows step the number
// in the box within their limits.
class UpDownEdit : public QAbstractSpinBox {
public:
    UpDownEdit(editor::UpDownLimits limits, QWidget* parent)
        : QAbstractSpinBox(parent), limits_(limits) {
        setWrapping(false);
        setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    }
    void stepBy(int steps) override {
        for (int i = 0; i < std::abs(steps); ++i) {
            SetPosition(editor::StepUpDown(Bytes(), limits_, steps > 0 ? 1 : -1));
        }
    }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    int Position() const { return editor::UpDownPosition(Bytes(), limits_); }
    // The arrows' position, kept within their limits, written into the box.
    void SetPosition(int position) {
        lineEdit()->setText(QString::number(std::clamp(position, limits_.min, limits_.max)));
    }
    QLineEdit* Edit() const { return lineEdit(); }

protected:
    StepEnabled stepEnabled() const override {
        const int position = Position();
        StepEnabled enabled = StepNone;
        if (position < limits_.max) {
            enabled |= StepUpEnabled;
        }
        if (position > limits_.min) {
            enabled |= StepDownEnabled;
        }
        return enabled;
    }

private:
    std::string Bytes() const { return win1252::fromUnicode(text()); }
    editor::UpDownLimits limits_;
};

UpDownEdit* UpDown(QAbstractSpinBox* box) {
    return static_cast<UpDownEdit*>(box);
}

// The Portuguese texts until the window tells the page its language.
MessageTables BuiltInTables() {
    const ProfileFile file = ProfileFile::fromBytes(language::BuiltInLanguageText(9));
    MessageTables tables;
    auto read = [&](const char* section, auto& table) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = file.readString(section, std::to_string(i), "");
        }
    };
    read("Object.Text", tables.ObjectText);
    read("MessageBox.Caption", tables.MessageBoxCaption);
    read("MessageBox.Text", tables.MessageBoxText);
    return tables;
}

QToolButton* Button(QWidget* parent, const char* name, const char* hint, const char* caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setText(QString::fromUtf8(caption));
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    return label;
}

} // namespace

MessageTab::MessageTab(const std::string& programFolder, QWidget* parent)
    : QWidget(parent), screenFolder_(programFolder + screens::cfg::FolderName),
      tables_(BuiltInTables()), openPicture_(platform::OpenPicture),
      preview_(std::make_unique<EditorPreview>()) {
    setObjectName(QStringLiteral("TabSheet2"));
    setMinimumSize(1100, 530);
    BuildControls();
    RefreshFileLists();
    BuildEditorRows();
}

MessageTab::~MessageTab() {
    FreeEditorRows();
}

void MessageTab::BuildControls() {
    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setGeometry(0, 0, 300, 36);
    sbNovo = Button(pnButtons, "sbNovo", "Novo", "Novo");
    sbEdit = Button(pnButtons, "sbEdit", "Editar", "Editar");
    sbSalvar = Button(pnButtons, "sbSalvar", "Salvar", "Salvar");
    sbExcluir = Button(pnButtons, "sbExcluir", "Excluir", "Excluir");
    sbFonte = Button(pnButtons, "sbFonte", "Caixa Fonte", "Fonte");
    sbMSPaint = Button(pnButtons, "sbMSPaint", "Criar arquivo BMP 64x128", "BMP");
    int left = 2;
    for (QToolButton* button : {sbNovo, sbEdit, sbSalvar, sbExcluir, sbFonte, sbMSPaint}) {
        button->setGeometry(left, 2, 48, 32);
        left += 50;
    }
    sbSalvar->setEnabled(false);
    sbFonte->setEnabled(false);

    lbVisualizacao = Label(this, "lbVisualizacao", "", 75, 62);
    lbVisualizacao->resize(400, 18);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(73, 83, 404, 214);
    IMG_FULL = new QLabel(this);
    IMG_FULL->setObjectName(QStringLiteral("IMG_FULL"));
    IMG_FULL->setGeometry(75, 85, EditorPreview::Width, EditorPreview::Height);
    IMG_FULL->setPixmap(QPixmap::fromImage(preview_->full()));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, screens::ScreenWidth);
    TrackBar1->setGeometry(75 + EditorPreview::Left, 300, 384, 22);
    TrackBar2 = new QSlider(Qt::Vertical, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setRange(0, screens::ScreenHeight);
    TrackBar2->setInvertedAppearance(true); // the position grows downwards, as rows do
    TrackBar2->setGeometry(50, 85 + EditorPreview::Top, 22, 192);
    for (QSlider* bar : {TrackBar1, TrackBar2}) {
        bar->installEventFilter(this);
        bar->hide();
        connect(bar, &QSlider::valueChanged, this, [this, bar] { TrackBar1Change(bar); });
    }

    Label(this, "lbArquivoBMP", "Plano de Fundo - Arquivo (.bmp)", 10, 335);
    flbArquivoBMP = new QListWidget(this);
    flbArquivoBMP->setObjectName(QStringLiteral("flbArquivoBMP"));
    flbArquivoBMP->setGeometry(10, 352, 250, 170);
    flbArquivoBMP->setSelectionMode(QAbstractItemView::SingleSelection);
    Label(this, "lbArquivoCFG", "Configuração das  Telas  - Arquivo (.cfg)", 270, 335);
    flbArquivoCFG = new QListWidget(this);
    flbArquivoCFG->setObjectName(QStringLiteral("flbArquivoCFG"));
    flbArquivoCFG->setGeometry(270, 352, 250, 170);
    flbArquivoCFG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(flbArquivoBMP, &QListWidget::itemClicked, this, [this] { flbArquivoBMPClick(); });
    connect(flbArquivoCFG, &QListWidget::itemClicked, this, [this] { flbArquivoCFGClick(); });

    pmExcluir = new QMenu(this);
    pmExcluir->setObjectName(QStringLiteral("pmExcluir"));
    ExcluirArquivoCFG1 = pmExcluir->addAction(QStringLiteral("Excluir Arquivo CFG"));
    ExcluirArquivoCFG1->setObjectName(QStringLiteral("ExcluirArquivoCFG1"));
    CriarCFGpadro1 = pmExcluir->addAction(QString::fromUtf8("Criar CFG padrão"));
    CriarCFGpadro1->setObjectName(QStringLiteral("CriarCFGpadro1"));
    ExcluirArquivoBMP1 = pmExcluir->addAction(QStringLiteral("Excluir Arquivo BMP"));
    ExcluirArquivoBMP1->setObjectName(QStringLiteral("ExcluirArquivoBMP1"));
    connect(ExcluirArquivoCFG1, &QAction::triggered, this, [this] { sbExcluirClick(); });
    connect(CriarCFGpadro1, &QAction::triggered, this, [this] { CriarCFGpadro1Click(); });
    connect(ExcluirArquivoBMP1, &QAction::triggered, this, [this] { ExcluirArquivoBMP1Click(); });
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        list->installEventFilter(this);
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](QPoint at) {
            flbArquivoCFGMouseMove(list);
            pmExcluir->popup(list->viewport()->mapToGlobal(at));
        });
    }

    cbTelaInvertida = new QCheckBox(QStringLiteral("Tela Invertida"), this);
    cbTelaInvertida->setObjectName(QStringLiteral("cbTelaInvertida"));
    cbTelaInvertida->move(NumberLeft, 455);
    connect(cbTelaInvertida, &QCheckBox::clicked, this, [this] { GeraImagem(); });
    lbDeletePlano = Label(this, "lbDeletePlano", "Remover plano de fundo", NumberLeft, 485);
    lbDeletePlano->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lbDeletePlano->setCursor(Qt::PointingHandCursor);
    lbDeletePlano->installEventFilter(this);
    sbLimparCampo = Button(this, "sbLimparCampo", "Limpar Textos", "Limpar Textos");
    sbLimparCampo->setGeometry(TextLeft + 130, 452, 110, 26);

    connect(sbNovo, &QToolButton::clicked, this, [this] { sbNovoClick(); });
    connect(sbEdit, &QToolButton::clicked, this, [this] { sbEditClick(); });
    connect(sbSalvar, &QToolButton::clicked, this, [this] { sbSalvarClick(); });
    connect(sbExcluir, &QToolButton::clicked, this, [this] { sbExcluirClick(); });
    connect(sbFonte, &QToolButton::clicked, this, [this] { sbFonteClick(); });
    connect(sbMSPaint, &QToolButton::clicked, this, [this] { sbMSPaintClick(); });
    connect(sbLimparCampo, &QToolButton::clicked, this, [this] { sbLimparCampoClick(); });
}

void MessageTab::BuildEditorRows() {
    const int headerTop = FirstRowTop - 20;
    Label(this, "lbTexto", "Texto", TextLeft, headerTop);
    Label(this, "lbX", "X", XLeft, headerTop);
    Label(this, "lbY", "Y", YLeft, headerTop);
    Label(this, "lbTamanho", "Tam.", SizeLeft, headerTop);
    Label(this, "lbFonte", "Fonte", FontLeft, headerTop);
    Label(this, "lbEstilo", "Estilo", StyleLeft, headerTop);
    const QStringList styles{QStringLiteral("Regular"), QStringLiteral("Negrito"),
                             QStringLiteral("Italico"), QStringLiteral("Negrito Italico")};
    for (int n = 0; n < editor::RowCount; ++n) {
        Row& row = rows_[static_cast<std::size_t>(n)];
        const int top = FirstRowTop + RowStep * n;
        const QString suffix = QString::number(n);
        row.number = new QLabel(suffix, this);
        row.number->setObjectName(QStringLiteral("lbLinha") + suffix);
        row.number->setGeometry(NumberLeft, top, 55, 20);
        row.number->setAlignment(Qt::AlignCenter);
        row.text = new QLineEdit(this);
        row.text->setObjectName(QStringLiteral("edTexto") + suffix);
        row.text->setGeometry(TextLeft, top, 121, BoxHeight);
        row.text->installEventFilter(this);
        row.x = new UpDownEdit(editor::XLimits, this);
        row.x->setObjectName(QStringLiteral("edX") + suffix);
        row.x->setGeometry(XLeft, top, UpDownWidth, BoxHeight);
        row.y = new UpDownEdit(editor::YLimits, this);
        row.y->setObjectName(QStringLiteral("edY") + suffix);
        row.y->setGeometry(YLeft, top, UpDownWidth, BoxHeight);
        row.size = new UpDownEdit(editor::SizeLimits, this);
        row.size->setObjectName(QStringLiteral("edTamanho") + suffix);
        row.size->setGeometry(SizeLeft, top, UpDownWidth, BoxHeight);
        row.font = new QFontComboBox(this);
        row.font->setObjectName(QStringLiteral("cbFonte") + suffix);
        row.font->setEditable(true);
        row.font->setGeometry(FontLeft, top, 150, BoxHeight);
        row.style = new QComboBox(this);
        row.style->setObjectName(QStringLiteral("cbEstilo") + suffix);
        row.style->setEditable(true);
        row.style->addItems(styles);
        row.style->setGeometry(StyleLeft, top, 100, BoxHeight);
        ShowRowLabel(n, false);
    }
    EnableRows(false);
    ResetRows(false);
    ShowRowLabel(CurrentRow, true);
}

void MessageTab::FreeEditorRows() {
    for (Row& row : rows_) {
        for (QWidget* control : std::initializer_list<QWidget*>{row.number, row.text, row.x, row.y,
                                                                row.size, row.font, row.style}) {
            delete control;
        }
        row = Row{};
    }
}

void MessageTab::AttachRowEvents() {
    // Signals stay connected once made: attaching again must not draw twice per change.
    if (rowEventsAttached_) {
        return;
    }
    rowEventsAttached_ = true;
    for (Row& row : rows_) {
        for (QAbstractSpinBox* box : {row.x, row.y, row.size}) {
            connect(UpDown(box)->Edit(), &QLineEdit::textChanged, this, [this] { GeraImagem(); });
        }
        connect(row.font, &QComboBox::editTextChanged, this, [this] { GeraImagem(); });
        connect(row.style, &QComboBox::currentIndexChanged, this, [this] { GeraImagem(); });
    }
}

void MessageTab::EnableRows(bool on) {
    for (Row& row : rows_) {
        for (QWidget* control : std::initializer_list<QWidget*>{row.text, row.x, row.y, row.size,
                                                                row.font, row.style}) {
            control->setEnabled(on);
        }
    }
}

void MessageTab::ResetRows(bool fill) {
    editor::EditorRows rows;
    editor::ResetRows(rows, fill);
    PutRows(rows);
}

void MessageTab::PutRows(const editor::EditorRows& rows) {
    const bool wasUpdating = Updating;
    Updating = true;
    for (int n = 0; n < editor::RowCount; ++n) {
        const Row& row = rows_[static_cast<std::size_t>(n)];
        const editor::EditorRow& values = rows[static_cast<std::size_t>(n)];
        row.text->setText(win1252::toUnicode(values.Text));
        UpDown(row.x)->Edit()->setText(win1252::toUnicode(values.X));
        UpDown(row.y)->Edit()->setText(win1252::toUnicode(values.Y));
        UpDown(row.size)->Edit()->setText(win1252::toUnicode(values.Size));
        row.font->setEditText(win1252::toUnicode(values.Fonte));
        row.style->setCurrentIndex(values.Style);
        if (values.Style < 0) {
            row.style->setEditText(QString());
        }
    }
    Updating = wasUpdating;
}

editor::EditorScreen MessageTab::ScreenFromRows() const {
    editor::EditorScreen screen;
    for (int n = 0; n < editor::RowCount; ++n) {
        const Row& row = rows_[static_cast<std::size_t>(n)];
        editor::EditorRow& values = screen.Rows[static_cast<std::size_t>(n)];
        values.Text = win1252::fromUnicode(row.text->text());
        values.X = win1252::fromUnicode(row.x->text());
        values.Y = win1252::fromUnicode(row.y->text());
        values.Size = win1252::fromUnicode(row.size->text());
        values.Fonte = win1252::fromUnicode(row.font->currentText());
        values.Style = row.style->currentIndex();
    }
    screen.Invertido = cbTelaInvertida->isChecked();
    screen.Arquivo = win1252::fromUnicode(QString::fromStdString(ChosenBmpPath()));
    return screen;
}

void MessageTab::ShowRowLabel(int row, bool current) {
    rows_[static_cast<std::size_t>(row)].number->setStyleSheet(
        current ? QStringLiteral("font: bold 16px \"MS Sans Serif\"; color: white; "
                                 "background: black;")
                : QStringLiteral("font: bold 16px \"MS Sans Serif\"; color: red;"));
}

void MessageTab::ShowTrackBars(bool on) {
    TrackBar1->setVisible(on);
    TrackBar2->setVisible(on);
}

void MessageTab::ClearPictures() {
    preview_->Clear();
    IMG_FULL->setPixmap(QPixmap::fromImage(preview_->full()));
}

void MessageTab::ChooseNone() {
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

std::string MessageTab::ChosenCfgPath() const {
    const QListWidgetItem* item = flbArquivoCFG->currentItem();
    return item == nullptr ? std::string() : screenFolder_ + item->text().toStdString();
}

std::string MessageTab::ChosenBmpPath() const {
    const QListWidgetItem* item = flbArquivoBMP->currentItem();
    return item == nullptr ? std::string() : screenFolder_ + item->text().toStdString();
}

void MessageTab::ReadList(QListWidget* list, const char* extension) {
    // The chosen file stays chosen while it is still there.
    const QListWidgetItem* chosen = list->currentItem();
    const QString name = chosen == nullptr ? QString() : chosen->text();
    const bool blocked = list->blockSignals(true);
    list->clear();
    for (const std::string& file : editor::ListScreenFiles(screenFolder_, extension)) {
        list->addItem(QString::fromStdString(file));
    }
    const QList<QListWidgetItem*> same = list->findItems(name, Qt::MatchExactly);
    list->setCurrentRow(name.isEmpty() || same.isEmpty() ? -1 : list->row(same.front()));
    list->blockSignals(blocked);
}

void MessageTab::RefreshFileLists() {
    ReadList(flbArquivoBMP, ".bmp");
    ReadList(flbArquivoCFG, ".cfg");
}

QString MessageTab::Text(const std::string& bytes) const {
    return win1252::toUnicode(bytes);
}

bool MessageTab::Ask(int caption, int text, const std::string& name) {
    const std::string message =
        name.empty()
            ? tables_.MessageBoxText[static_cast<std::size_t>(text)]
            : language::FillPlaceholder(tables_.MessageBoxText[static_cast<std::size_t>(text)],
                                        "%s", win1252::fromUnicode(QString::fromStdString(name)));
    return QMessageBox::question(
               this, Text(tables_.MessageBoxCaption[static_cast<std::size_t>(caption)]),
               Text(message), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageTab::Warn(int text) {
    QMessageBox::warning(this, Text(tables_.MessageBoxCaption[CaptionWarning]),
                         Text(tables_.MessageBoxText[static_cast<std::size_t>(text)]));
}

bool MessageTab::HasUnsavedChanges() const {
    return sbSalvar->isEnabled();
}

void MessageTab::LanguageChanged(int languageCode, const MessageTables& tables) {
    languageCode_ = languageCode;
    tables_ = tables;
}

bool MessageTab::AskSaveOnClose() {
    if (!sbSalvar->isEnabled() || !Ask(CaptionSave, TextSaveChange, "")) {
        return false;
    }
    sbSalvarClick();
    return true;
}

QWidget* MessageTab::ButtonPanel() const {
    return pnButtons;
}

void MessageTab::SetPictureOpener(std::function<bool(const std::string&)> opener) {
    openPicture_ = std::move(opener);
}

void MessageTab::GeraImagem() {
    ShowTrackBars(rows_[0].text->isEnabled());
    if (Updating) {
        return;
    }
    preview_->Draw(ScreenFromRows());
    IMG_FULL->setPixmap(QPixmap::fromImage(preview_->full()));
}

void MessageTab::EditSelectClick(int row) {
    ShowRowLabel(CurrentRow, false);
    CurrentRow = static_cast<std::uint8_t>(row >= 0 && row < editor::RowCount ? row : 0);
    const Row& current = rows_[CurrentRow];
    Updating = true;
    TrackBar1->setValue(UpDown(current.x)->Position());
    TrackBar2->setValue(UpDown(current.y)->Position());
    Updating = false;
    ShowRowLabel(CurrentRow, true);
    lbVisualizacao->setText(Text(language::FillPlaceholder(tables_.ObjectText[ObjectSelectedField],
                                                           "%d", std::to_string(CurrentRow))));
}

void MessageTab::CamposKeyPress(int row) {
    GeraImagem();
    if (!rows_[static_cast<std::size_t>(row)].text->text().isEmpty()) {
        EditSelectClick((CurrentRow + 1) % editor::RowCount);
        rows_[CurrentRow].text->setFocus();
    }
}

void MessageTab::TrackBar1Change(QSlider* moved) {
    if (!rows_[0].text->isEnabled()) {
        moved->setValue(0);
        return;
    }
    if (Updating) {
        return;
    }
    const Row& current = rows_[CurrentRow];
    UpDown(current.x)->SetPosition(TrackBar1->value());
    UpDown(current.y)->SetPosition(TrackBar2->value());
}

void MessageTab::sbFonteClick() {
    const Row& current = rows_[CurrentRow];
    if (!current.text->isEnabled()) {
        return;
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this);
    if (!ok || current.text->text().isEmpty()) {
        return;
    }
    current.font->setEditText(font.family());
    UpDown(current.size)->SetPosition(font.pointSize());
    current.style->setCurrentIndex(
        editor::StyleItemOf(font.bold(), font.italic(), font.underline(), font.strikeOut()));
}

void MessageTab::sbLimparCampoClick() {
    if (!rows_[0].text->isEnabled()) {
        return;
    }
    Updating = true;
    for (Row& row : rows_) {
        row.text->clear();
    }
    Updating = false;
    GeraImagem();
}

void MessageTab::flbArquivoCFGClick() {
    lbVisualizacao->setText(Text(tables_.ObjectText[ObjectPreview]));
    ResetRows(false);
    const std::string path = ChosenCfgPath();
    if (path.empty()) {
        return;
    }
    if (rows_[0].text->isEnabled()) {
        EnableRows(false);
    }
    Updating = true;
    const editor::EditorScreen screen = editor::ReadEditorScreen(path);
    if (!screen.Problem.empty()) {
        QMessageBox::warning(this, Text(tables_.MessageBoxCaption[CaptionWarning]),
                             QString::fromLocal8Bit(screen.Problem.c_str()));
    }
    PutRows(screen.Rows);
    const QString background =
        QString::fromStdString(win1252::toLocalPath(editor::FileNamePart(screen.Arquivo)));
    const QList<QListWidgetItem*> match = flbArquivoBMP->findItems(
        background, Qt::MatchFixedString); // MatchFixedString ignores letter case
    flbArquivoBMP->setCurrentRow(
        background.isEmpty() || match.isEmpty() ? -1 : flbArquivoBMP->row(match.front()));
    cbTelaInvertida->setChecked(screen.Invertido);
    Updating = false;
    GeraImagem();
    ShowRowLabel(CurrentRow, false);
    CurrentRow = 0;
    ShowRowLabel(CurrentRow, true);
}

void MessageTab::flbArquivoBMPClick() {
    GeraImagem();
    if (!rows_[0].text->isEnabled()) {
        ShowTrackBars(false);
    }
}

void MessageTab::sbNovoClick() {
    ClearPictures();
    ChooseNone();
    EnableRows(true);
    ResetRows(true);
    AttachRowEvents();
    rows_[0].text->setFocus();
    EditMode = false;
    for (QToolButton* button : {sbSalvar, sbExcluir, sbFonte}) {
        button->setEnabled(true);
    }
}

void MessageTab::sbEditClick() {
    if (ChosenCfgPath().empty()) {
        Warn(TextChooseCfg);
        return;
    }
    EnableRows(true);
    AttachRowEvents();
    rows_[0].text->setFocus();
    EditMode = true;
    sbSalvar->setEnabled(true);
    sbFonte->setEnabled(true);
    ShowTrackBars(true);
    EditSelectClick(0);
}

void MessageTab::sbSalvarClick() {
    std::optional<std::string> target;
    if (EditMode) {
        if (!ChosenCfgPath().empty()) {
            target = ChosenCfgPath();
        }
    } else {
        target = editor::FirstFreeStandbyFile(screenFolder_);
    }
    if (target) {
        editor::WriteEditorScreen(*target, ScreenFromRows());
    }
    EnableRows(false);
    ReadList(flbArquivoCFG, ".cfg");
    EditMode = false;
    sbSalvar->setEnabled(false);
    sbFonte->setEnabled(false);
    ShowTrackBars(false);
    EditSelectClick(0);
    emit RefreshRequested();
}

void MessageTab::sbExcluirClick() {
    const QListWidgetItem* chosen = flbArquivoCFG->currentItem();
    if (chosen != nullptr && Ask(CaptionDelete, TextDelete, chosen->text().toStdString())) {
        std::vector<std::string> marked;
        for (const QListWidgetItem* item : flbArquivoCFG->selectedItems()) {
            marked.push_back(item->text().toStdString());
        }
        if (marked.empty()) {
            marked.push_back(chosen->text().toStdString());
        }
        editor::DeleteScreenFiles(screenFolder_, marked);
        ReadList(flbArquivoCFG, ".cfg");
        ChooseNone();
        ResetRows(false);
        ClearPictures();
    }
    if (flbArquivoCFG->count() == 0) {
        emit ScreenFilesEmptied();
    }
}

void MessageTab::ExcluirArquivoBMP1Click() {
    const QListWidgetItem* chosen = flbArquivoBMP->currentItem();
    if (chosen == nullptr || !Ask(CaptionDelete, TextDelete, chosen->text().toStdString())) {
        return;
    }
    editor::DeleteScreenFiles(screenFolder_, {chosen->text().toStdString()});
    ReadList(flbArquivoBMP, ".bmp");
    ChooseNone();
    ResetRows(false);
    ClearPictures();
}

void MessageTab::CriarCFGpadro1Click() {
    const auto [found, notFound] = settings::AnswerScreenFiles(languageCode_);
    try {
        const std::string folder = screenFolder_.substr(
            0, screenFolder_.size() - std::string(screens::cfg::FolderName).size());
        screens::WriteDefaultScreen(folder, screens::NotFoundScreen, languageCode_, notFound,
                                    found);
        screens::WriteDefaultScreen(folder, screens::FoundScreen, languageCode_, notFound, found);
    } catch (const ScreenError& error) {
        QMessageBox::warning(this, Text(tables_.MessageBoxCaption[CaptionWarning]),
                             QString::fromLocal8Bit(error.what()));
    }
    ReadList(flbArquivoCFG, ".cfg");
    ClearPictures();
}

void MessageTab::lbDeletePlanoClick() {
    const std::string path = ChosenCfgPath();
    if (path.empty()) {
        return;
    }
    editor::RemoveBackground(path);
    flbArquivoCFGClick();
}

void MessageTab::sbMSPaintClick() {
    const std::optional<std::string> path = editor::CreateNewPicture(screenFolder_);
    // With all names taken nothing is saved and there is nothing to open.
    const bool ok = path && (path->empty() || openPicture_(*path));
    preview_->Clear();
    ReadList(flbArquivoBMP, ".bmp");
    if (!ok) {
        Warn(TextCannotCreate);
    }
}

void MessageTab::flbArquivoCFGMouseMove(QListWidget* list) {
    const bool cfg = list == flbArquivoCFG;
    ExcluirArquivoCFG1->setVisible(cfg);
    CriarCFGpadro1->setVisible(cfg);
    ExcluirArquivoBMP1->setVisible(!cfg);
}

bool MessageTab::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == TrackBar1 || watched == TrackBar2) {
        if (type != QEvent::KeyPress) {
            return false;
        }
        // Arrow keys move the trackbars by one; every key is taken from the trackbar.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Right:
            TrackBar1->setValue(TrackBar1->value() + 1);
            break;
        case Qt::Key_Left:
            TrackBar1->setValue(TrackBar1->value() - 1);
            break;
        case Qt::Key_Down:
            TrackBar2->setValue(TrackBar2->value() + 1);
            break;
        case Qt::Key_Up:
            TrackBar2->setValue(TrackBar2->value() - 1);
            break;
        default:
            break;
        }
        return true;
    }
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        if (watched == list && type == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            list == flbArquivoCFG ? sbExcluirClick() : ExcluirArquivoBMP1Click();
            return true;
        }
        if (watched == list->viewport() && type == QEvent::MouseMove) {
            flbArquivoCFGMouseMove(list);
        }
    }
    if (watched == lbDeletePlano && type == QEvent::MouseButtonRelease) {
        lbDeletePlanoClick();
        return true;
    }
    for (int n = 0; n < editor::RowCount; ++n) {
        if (watched != rows_[static_cast<std::size_t>(n)].text) {
            continue;
        }
        if (type == QEvent::MouseButtonPress) {
            EditSelectClick(n);
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CamposKeyPress(n);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
