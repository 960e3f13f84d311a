#pragma once

#include "screens/EditorRows.h"

#include <QAbstractSpinBox>
#include <QString>

class QLineEdit;

// An edit box with up-down arrows, as the screen editor's number boxes are: any text can be
// typed, and the arrows step the number in the box within their limits, without wrapping.
class UpDownEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    UpDownEdit(screens::editor::UpDownLimits limits, QWidget* parent);

    void stepBy(int steps) override;
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

    // The arrows' position: the number in the box kept within the limits.
    int Position() const;
    // The arrows' position, kept within their limits, written into the box.
    void SetPosition(int position);
    QLineEdit* Edit() const { return lineEdit(); }

    // The width of a box that shows the text whole beside its arrows.
    int WidthFor(const QString& text) const;

protected:
    StepEnabled stepEnabled() const override;

private:
    screens::editor::UpDownLimits limits_;
};
