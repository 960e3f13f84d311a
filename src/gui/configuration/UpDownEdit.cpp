#include "gui/configuration/UpDownEdit.h"

#include "platform/Win1252.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstdlib>

namespace editor = screens::editor;

UpDownEdit::UpDownEdit(editor::UpDownLimits limits, QWidget* parent)
    : QAbstractSpinBox(parent), limits_(limits) {
    setWrapping(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void UpDownEdit::stepBy(int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
        SetPosition(editor::StepUpDown(win1252::fromUnicode(text()), limits_, steps > 0 ? 1 : -1));
    }
}

int UpDownEdit::Position() const {
    return editor::UpDownPosition(win1252::fromUnicode(text()), limits_);
}

void UpDownEdit::SetPosition(int position) {
    lineEdit()->setText(QString::number(std::clamp(position, limits_.min, limits_.max)));
}

int UpDownEdit::WidthFor(const QString& text) const {
    // What the frame and the arrows take, asked of the style for a box of any width.
    constexpr int Probe = 200;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, Probe, std::max(height(), 21));
    const QRect field =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    // A line edit keeps 2 dots clear on each side of its text, and one for the cursor.
    constexpr int EditMargins = 2 * 2 + 1;
    return Probe - field.width() + fontMetrics().horizontalAdvance(text) + EditMargins;
}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const {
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
