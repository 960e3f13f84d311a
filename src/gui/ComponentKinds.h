#pragma once

#include <QList>

class QAction;
class QLabel;
class QString;
class QObject;
class QStatusBar;

namespace gui {

// The kinds of component that a language is applied to, and the one place where Qt's
// classes are mapped onto them.
enum class ComponentKind {
    None,       // takes nothing from a language file
    FileDialog, // QFileDialog: fixed file-type filter
    EditBox,    // QLineEdit, QAbstractSpinBox (edit box with up-down arrows): tool tip
    Label,      // QLabel: caption
    Button,     // QPushButton (push and bitmap buttons), QToolButton (tool and speed
                // buttons): caption and tool tip. Qt shows every tool tip that is set, so the
                // "tool tip display" switch of these kinds has nothing to map onto.
    TabSheet,   // a page of a QTabWidget: the tab's text
    CheckBox,   // QCheckBox: caption, and a non-empty tool tip
    ComboBox,   // QComboBox: items, and the tool tip when it already has one
    StatusBar,  // QStatusBar: its panels are its QLabel children (StatusPanels)
    PopupMenu,  // QMenu: the captions of its top-level items (actions)
};

ComponentKind KindOf(const QObject& component);

// The panels of a status bar: the QLabels it holds directly, in the order they were added.
QList<QLabel*> StatusPanels(const QStatusBar& bar);

// The caption of a pop-up menu item. The caption "-" makes an item a separator line; Qt
// would draw a separator's text, so a separator holds no text and reads back as "-".
QString MenuItemCaption(const QAction& item);
void SetMenuItemCaption(QAction& item, const QString& caption);

} // namespace gui
