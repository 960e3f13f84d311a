/*
 * Copies a button's tooltip into its caption whenever the tooltip changes, so setting the hint
 * sets both.
 */
#include "gui/configuration/HintButton.h"

#include <QEvent>

HintButton::HintButton(const char* name, const QString& hint, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // This sends ToolTipChange at once, so event() sets the first caption too.
    setToolTip(hint);
}

bool HintButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) {
        setText(toolTip());
    }
    return QToolButton::event(event);
}
