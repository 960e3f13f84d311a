/*
 * Sorts Qt objects into the kinds that translation handles and maps menu captions to and from
 * separators. Callers cast on the answer of KindOf, so each kind must be returned only for classes
 * that such a cast fits.
 */
#include "gui/ComponentKinds.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace gui {
namespace {

// A null parent is harmless: qobject_cast then gives null and the && stops before stack->parent().
bool isTabPage(const QObject& object) {
    const QObject* stack = object.parent();
    return object.isWidgetType() && qobject_cast<const QStackedWidget*>(stack) != nullptr &&
           qobject_cast<const QTabWidget*>(stack->parent()) != nullptr;
}

} // namespace

ComponentKind KindOf(const QObject& c) {
    // Most derived classes first: a QCheckBox is a QAbstractButton, a QFileDialog a QWidget.
    if (qobject_cast<const QFileDialog*>(&c)) {
        return ComponentKind::FileDialog;
    }
    if (qobject_cast<const QLineEdit*>(&c) || qobject_cast<const QAbstractSpinBox*>(&c)) {
        return ComponentKind::EditBox;
    }
    if (qobject_cast<const QLabel*>(&c)) {
        return ComponentKind::Label;
    }
    if (qobject_cast<const QCheckBox*>(&c)) {
        return ComponentKind::CheckBox;
    }
    if (qobject_cast<const QPushButton*>(&c) || qobject_cast<const QToolButton*>(&c)) {
        return ComponentKind::Button;
    }
    if (qobject_cast<const QComboBox*>(&c)) {
        return ComponentKind::ComboBox;
    }
    if (qobject_cast<const QStatusBar*>(&c)) {
        return ComponentKind::StatusBar;
    }
    if (qobject_cast<const QMenu*>(&c)) {
        return ComponentKind::PopupMenu;
    }
    // Tested last because a page can be a widget of another kind: a QLabel used as a page counts
    // as Label.
    if (isTabPage(c)) {
        return ComponentKind::TabSheet;
    }
    return ComponentKind::None;
}

// Labels nested deeper inside another widget of the bar are not panels.
QList<QLabel*> StatusPanels(const QStatusBar& bar) {
    return bar.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

QString MenuItemCaption(const QAction& item) {
    return item.isSeparator() ? QStringLiteral("-") : item.text();
}

// Inverse of MenuItemCaption: "-" makes a separator with empty text, which reads back as "-";
// other captions turn a separator into a normal item.
void SetMenuItemCaption(QAction& item, const QString& caption) {
    const bool separator = caption == QLatin1String("-");
    item.setSeparator(separator);
    item.setText(separator ? QString() : caption);
}

} // namespace gui
