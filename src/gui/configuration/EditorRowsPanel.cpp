/*
 * Builds a grid of edit controls, one line per screen row, and moves row values between those
 * controls and an EditorRows structure. PutRows converts Windows-1252 bytes to Unicode on the way
 * in, and Rows converts them back on the way out without checking them. Edits reach the owner as
 * signals: X, Y, size, font and style changes after AttachRowEvents has run, clicks and Enter in a
 * text box through the event filter from the start. The enabled state set by EnableRows is also
 * the panel's record of whether a screen is being edited, which Editing reads.
 */
#include "gui/configuration/EditorRowsPanel.h"

#include "gui/configuration/UpDownEdit.h"
#include "platform/Win1252.h"
#include "screens/FontCache.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <initializer_list>
#include <utility>

namespace editor = screens::editor;

namespace {

// Rows stand 25 dots apart: boxes 21 high with 4 between them.
constexpr int BoxHeight = 21;
// Also used as the gap between columns, so changing it moves the controls sideways as well.
constexpr int RowGap = 4;
constexpr int NumberWidth = 24;
constexpr int TextWidth = 121;
constexpr int FontWidth = 130;
constexpr int StyleWidth = 100;

// What each text slot of the found screen shows, on its row's text box (Windows-1252).
constexpr const char* FoundFieldHints[] = {
    "Tela Localizado: descri\xe7\xe3o, linha 1",
    "Tela Localizado: descri\xe7\xe3o, linha 2",
    "Tela Localizado: moeda",
    "Tela Localizado: pre\xe7o",
    "Tela Localizado: observa\xe7\xe3o",
    "Tela Localizado: pre\xe7o normal (promo\xe7\xe3o)",
    "Tela Localizado: \xfaltimo dia da promo\xe7\xe3o",
};

// The label belongs to the parent widget, so callers need not delete it.
QLabel* Header(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

EditorRowsPanel::EditorRowsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnRows"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(RowGap);
    grid->setVerticalSpacing(RowGap);
    // Each control stands under its header label; a column is as wide as the wider of the
    // two, so no heading runs into the next in any language.
    int column = 1;
    // Column 0 is left without a header because it holds the row numbers. The order here must
    // match the control list further down: "lbX" is the second entry and lands in column 2, where
    // row.x is placed too.
    for (const auto& [name, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"lbTexto", "Texto"},
                                                                    {"lbX", "X"},
                                                                    {"lbY", "Y"},
                                                                    {"lbTamanho", "Tamanho"},
                                                                    {"lbFonte", "Fonte"},
                                                                    {"lbEstilo", "Estilo"}}) {
        grid->addWidget(Header(this, name, caption), 0, column++, Qt::AlignLeft | Qt::AlignBottom);
    }
    // The position in this list is the style number stored in EditorRow::Style: 0 is Regular, 1
    // Negrito, 2 Italico, 3 Negrito Italico. Reordering the items would change the meaning of
    // stored numbers and of the item ApplyFont selects.
    const QStringList styles{QStringLiteral("Regular"), QStringLiteral("Negrito"),
                             QStringLiteral("Italico"), QStringLiteral("Negrito Italico")};
    const QStringList families = FontCache::Families();
    for (int n = 0; n < editor::RowCount; ++n) {
        Row& row = rows_[static_cast<std::size_t>(n)];
        const QString suffix = QString::number(n);
        row.number = new QLabel(suffix, this);
        row.number->setObjectName(QStringLiteral("lbLinha") + suffix);
        row.number->setFixedSize(NumberWidth, 20);
        row.number->setAlignment(Qt::AlignCenter);
        row.text = new QLineEdit(this);
        row.text->setObjectName(QStringLiteral("edTexto") + suffix);
        row.text->setFixedSize(TextWidth, BoxHeight);
        // Without the filter neither TextClicked nor EnterPressed would be emitted for this box.
        row.text->installEventFilter(this);
        // There are seven hints, for rows 0 to 6; the rows after them get no tooltip, and the test
        // keeps the index inside the array.
        if (n < static_cast<int>(std::size(FoundFieldHints))) {
            row.text->setToolTip(win1252::toUnicode(FoundFieldHints[n]));
        }
        row.x = new UpDownEdit(editor::XLimits, this);
        row.x->setObjectName(QStringLiteral("edX") + suffix);
        row.y = new UpDownEdit(editor::YLimits, this);
        row.y->setObjectName(QStringLiteral("edY") + suffix);
        row.size = new UpDownEdit(editor::SizeLimits, this);
        row.size->setObjectName(QStringLiteral("edTamanho") + suffix);
        // The arrows run to 130 (X) and 100 (size): a box shows three digits whole.
        for (UpDownEdit* box : {row.x, row.y, row.size}) {
            box->setFixedSize(box->WidthFor(QStringLiteral("130")), BoxHeight);
        }
        // The font box offers the faces by the names that draw them; any name may be typed.
        row.font = new QComboBox(this);
        row.font->setObjectName(QStringLiteral("cbFonte") + suffix);
        row.font->setEditable(true);
        // Without NoInsert, pressing Enter on a typed name would add it to this row's list of
        // faces.
        row.font->setInsertPolicy(QComboBox::NoInsert);
        row.font->addItems(families);
        row.font->setFixedSize(FontWidth, BoxHeight);
        // The style number is the chosen item's index: typed text would be an item of its own.
        row.style = new QComboBox(this);
        row.style->setObjectName(QStringLiteral("cbEstilo") + suffix);
        row.style->addItems(styles);
        row.style->setFixedSize(StyleWidth, BoxHeight);
        const int line = n + 1;
        grid->addWidget(row.number, line, 0);
        int at = 1;
        for (QWidget* control : std::initializer_list<QWidget*>{row.text, row.x, row.y, row.size,
                                                                row.font, row.style}) {
            grid->addWidget(control, line, at++, Qt::AlignLeft);
        }
        ShowRowLabel(n, false);
    }
    // The controls start disabled, so Editing() is false until the owner enables them. The change
    // signals are not connected yet either, so filling the rows below notifies nobody.
    EnableRows(false);
    editor::EditorRows empty;
    editor::ResetRows(empty, false);
    PutRows(empty);
}

// The text boxes are left out on purpose of the connections: typing a text emits no BoxChanged,
// and the owner learns of it through EnterPressed. The connected Qt signals also fire when code
// sets a value, so after this call PutRows, SetXY and ApplyFont can emit as well.
void EditorRowsPanel::AttachRowEvents() {
    // Signals stay connected once made: attaching again must not draw twice per change.
    if (eventsAttached_) {
        return;
    }
    eventsAttached_ = true;
    for (Row& row : rows_) {
        for (UpDownEdit* box : {row.x, row.y, row.size}) {
            connect(box->Edit(), &QLineEdit::textChanged, this, &EditorRowsPanel::BoxChanged);
        }
        connect(row.font, &QComboBox::editTextChanged, this, &EditorRowsPanel::BoxChanged);
        connect(row.style, &QComboBox::currentIndexChanged, this, &EditorRowsPanel::StyleChanged);
    }
}

// The number labels are not touched, so the current row's mark looks the same in both states.
void EditorRowsPanel::EnableRows(bool on) {
    for (Row& row : rows_) {
        for (QWidget* control : std::initializer_list<QWidget*>{row.text, row.x, row.y, row.size,
                                                                row.font, row.style}) {
            control->setEnabled(on);
        }
    }
}

// Row 0 can answer for the whole panel because EnableRows switches the rows together. Enabling or
// disabling a single row elsewhere would break this.
bool EditorRowsPanel::Editing() const {
    return rows_[0].text->isEnabled();
}

// Once events are attached, a row whose values differ can emit up to five signals, four BoxChanged
// and one StyleChanged, so ten rows can emit fifty. A caller that redraws on these signals has to
// hold the redraw back during the call, as MessageTab does with Updating.
void EditorRowsPanel::PutRows(const editor::EditorRows& rows) {
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        const Row& row = rows_[n];
        const editor::EditorRow& values = rows[n];
        row.text->setText(win1252::toUnicode(values.Text));
        row.x->Edit()->setText(win1252::toUnicode(values.X));
        row.y->Edit()->setText(win1252::toUnicode(values.Y));
        row.size->Edit()->setText(win1252::toUnicode(values.Size));
        row.font->setEditText(win1252::toUnicode(values.Fonte));
        // An index of -1 leaves the list with no style chosen, and Rows() then returns -1 again.
        row.style->setCurrentIndex(values.Style);
    }
}

// Returns a fresh copy of what the controls show, including half-typed or non-numeric text in the
// X, Y and size boxes; making sense of it is left to the code that takes the rows.
editor::EditorRows EditorRowsPanel::Rows() const {
    editor::EditorRows rows;
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        const Row& row = rows_[n];
        editor::EditorRow& values = rows[n];
        values.Text = win1252::fromUnicode(row.text->text());
        values.X = win1252::fromUnicode(row.x->text());
        values.Y = win1252::fromUnicode(row.y->text());
        values.Size = win1252::fromUnicode(row.size->text());
        values.Fonte = win1252::fromUnicode(row.font->currentText());
        values.Style = row.style->currentIndex();
    }
    return rows;
}

// The panel does not remember which row is current. The caller has to unmark the old row before
// marking the new one, or two rows stay highlighted. The row must lie within 0 to RowCount - 1,
// since the array access is unchecked here and in the accessors below.
void EditorRowsPanel::ShowRowLabel(int row, bool current) {
    rows_[static_cast<std::size_t>(row)].number->setStyleSheet(
        current ? QStringLiteral("font: bold 16px \"MS Sans Serif\"; color: white; "
                                 "background: black;")
                : QStringLiteral("font: bold 16px \"MS Sans Serif\"; color: red;"));
}

int EditorRowsPanel::XPosition(int row) const {
    return rows_[static_cast<std::size_t>(row)].x->Position();
}

int EditorRowsPanel::YPosition(int row) const {
    return rows_[static_cast<std::size_t>(row)].y->Position();
}

// X is set before Y, so with events attached a listener can be called in between, when the row has
// its new X and still its old Y.
void EditorRowsPanel::SetXY(int row, int x, int y) {
    const Row& current = rows_[static_cast<std::size_t>(row)];
    current.x->SetPosition(x);
    current.y->SetPosition(y);
}

// Face, size and style are set one after another, and each change can emit its own signal once
// events are attached. Underline and strikeout also take part in choosing the style item, besides
// bold and italic.
void EditorRowsPanel::ApplyFont(int row, const QFont& font) {
    const Row& current = rows_[static_cast<std::size_t>(row)];
    current.font->setEditText(FontCache::PlainFamily(font.family()));
    current.size->SetPosition(font.pointSize());
    current.style->setCurrentIndex(
        editor::StyleItemOf(font.bold(), font.italic(), font.underline(), font.strikeOut()));
}

// Clearing emits no BoxChanged, because the text boxes are not connected to it; the caller has to
// redraw.
void EditorRowsPanel::ClearTexts() {
    for (Row& row : rows_) {
        row.text->clear();
    }
}

// The panel keeps ownership; callers use the pointer to read the text, test the enabled state or
// set the focus.
QLineEdit* EditorRowsPanel::TextBox(int row) const {
    return rows_[static_cast<std::size_t>(row)].text;
}

// Finds the row by comparing the watched object with the text boxes, so the signal can carry the
// row number. A mouse press is reported and then passed on, which lets the box still place its
// cursor.
bool EditorRowsPanel::eventFilter(QObject* watched, QEvent* event) {
    for (int n = 0; n < editor::RowCount; ++n) {
        if (watched != rows_[static_cast<std::size_t>(n)].text) {
            continue;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            emit TextClicked(n);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad. Returning true
            // consumes the key, so it goes neither to the line edit nor on to a parent such as a
            // dialog with a default button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit EnterPressed(n);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
