#pragma once

#include "screens/EditorRows.h"

#include <QWidget>
#include <array>

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class UpDownEdit;

// The screen editor's ten rows, one per text slot of a screen, under their header labels:
// the row number, the text, X, Y and size boxes with up-down arrows, the font box and the
// style list. The rows hold the values as the user typed them; this panel shows and reads
// them, and tells the page what the user did to them.
class EditorRowsPanel : public QWidget {
    Q_OBJECT
public:
    // BuildEditorRows: the ten rows, every input control disabled, no style chosen, empty.
    explicit EditorRowsPanel(QWidget* parent);

    // From now on a change of an X, Y, size or font box signals BoxChanged and a change of
    // a style list StyleChanged. Attaching again changes nothing.
    void AttachRowEvents();
    // Enables or disables every row's input controls.
    void EnableRows(bool on);
    // A screen is being composed or edited: row 0's text box is enabled.
    bool Editing() const;

    // The rows' values (ResetRows(fill) of the rules puts its rows here).
    void PutRows(const screens::editor::EditorRows& rows);
    screens::editor::EditorRows Rows() const;

    // The row's number label: white on black for the current row, red otherwise.
    void ShowRowLabel(int row, bool current);
    // The positions of the row's X and Y arrows, and setting both (the boxes take them).
    int XPosition(int row) const;
    int YPosition(int row) const;
    void SetXY(int row, int x, int y);
    // A font dialog's choice for the row: its face (without a foundry), size and style item.
    void ApplyFont(int row, const QFont& font);
    // Empties every row's text box; the other controls keep their values.
    void ClearTexts();
    QLineEdit* TextBox(int row) const;

signals:
    void BoxChanged();
    void StyleChanged();
    // The row's text box was clicked, or Enter pressed in it.
    void TextClicked(int row);
    void EnterPressed(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QLabel* number = nullptr;
        QLineEdit* text = nullptr;
        UpDownEdit* x = nullptr;
        UpDownEdit* y = nullptr;
        UpDownEdit* size = nullptr;
        QComboBox* font = nullptr;
        QComboBox* style = nullptr;
    };

    std::array<Row, screens::editor::RowCount> rows_{};
    bool eventsAttached_ = false;
};
