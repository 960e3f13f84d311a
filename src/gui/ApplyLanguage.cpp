/*
 * Replaces the texts of a window with those of one language, in a single pass over its named
 * descendants. KindOf classifies each object, and the kind decides which section is read and which
 * setter takes the result. A missing key travels as an empty optional, so the widget keeps its
 * present text. Values are converted from Windows-1252 to Unicode just before they reach a widget.
 */
#include "gui/ApplyLanguage.h"

#include "gui/ComponentKinds.h"
#include "language/LanguageFiles.h"
#include "language/LanguageValues.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>
#include <optional>

namespace gui {
namespace {

// A profile read never returns a value with a line break (blanks and line ends around a
// value are dropped), so this default marks a missing key.
constexpr const char* Missing = "\n";

// One window's sections of one open language file.
class WindowTexts {
public:
    // The form name prefixes each section: "fmPrincipal" reads "fmPrincipal.Caption",
    // "fmPrincipal.Hint" and "fmPrincipal.Text".
    WindowTexts(const std::string& path, const std::string& form)
        : file_(path), captions_(form + ".Caption"), hints_(form + ".Hint"),
          lists_(form + ".Text") {}

    std::optional<QString> caption(const std::string& key) const { return read(captions_, key); }
    std::optional<QString> hint(const std::string& key) const { return read(hints_, key); }
    // A list from [P.Text] (combo boxes, status bars) or [P.Caption] (pop-up menus).
    std::optional<std::string> list(const std::string& key, bool fromCaptions) const {
        // The value stays in Windows-1252 because fillList splits it first and converts each item
        // afterwards. A key whose text equals MissingList cannot be told from an absent key; both
        // give nullopt.
        std::string value =
            file_.readString(fromCaptions ? captions_ : lists_, key, language::MissingList);
        if (value == language::MissingList) {
            return std::nullopt;
        }
        return value;
    }

private:
    // An empty value differs from Missing, so it is returned as an empty string and can clear a
    // text.
    std::optional<QString> read(const std::string& section, const std::string& key) const {
        const std::string value = file_.readString(section, key, Missing);
        if (value == Missing) {
            return std::nullopt; // default current: the text stays as it is
        }
        return win1252::toUnicode(value);
    }

    ProfileFile file_;
    std::string captions_;
    std::string hints_;
    std::string lists_;
};

// count is the number of items the widget already has. The loop indexes without a check, so it
// relies on ListItems giving at least count items, however many the file lists.
template <typename SetText>
void fillList(const std::optional<std::string>& list, int count, SetText setText) {
    if (!list) {
        return;
    }
    const std::vector<std::string> items = language::ListItems(*list, count);
    for (int i = 0; i < count; ++i) {
        setText(i, win1252::toUnicode(items[static_cast<std::size_t>(i)]));
    }
}

// "Text File|*.txt;*.csv;*.dat" as a Qt name filter: "Text File (*.txt *.csv *.dat)".
QString qtNameFilter(const std::string& filter) {
    // Only the first bar separates name from patterns. Without one, indexOf gives -1, so both
    // mid(0) and left(-1) yield the whole text: "*.txt" becomes "*.txt (*.txt)".
    const QString text = win1252::toUnicode(filter);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    QString patterns = text.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return text.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// name is both the object name and the key in the file. The static_casts below rest on KindOf
// having tested the class, so a new kind needs a matching test there.
void applyTo(QObject& component, const std::string& name, const WindowTexts& texts, int code) {
    switch (KindOf(component)) {
    case ComponentKind::None:
        return;
    case ComponentKind::FileDialog:
        // The filter depends on code alone, not on the language file, so it is set even when that
        // file has no entry for the dialog.
        static_cast<QFileDialog&>(component).setNameFilter(
            qtNameFilter(language::FileDialogFilter(code)));
        return;
    // Only the tool tip is translated; the content of the field is left untouched.
    case ComponentKind::EditBox:
        if (const auto hint = texts.hint(name)) {
            static_cast<QWidget&>(component).setToolTip(*hint);
        }
        return;
    case ComponentKind::Label:
        if (const auto caption = texts.caption(name)) {
            static_cast<QLabel&>(component).setText(*caption);
        }
        return;
    case ComponentKind::Button:
    case ComponentKind::CheckBox: {
        auto& button = static_cast<QAbstractButton&>(component);
        if (const auto caption = texts.caption(name)) {
            button.setText(*caption);
        }
        auto hint = texts.hint(name);
        if (hint && KindOf(component) == ComponentKind::CheckBox) {
            // A check box takes only a non-empty tool tip, with every "#13#10" a line break.
            if (hint->isEmpty()) {
                hint.reset();
            } else {
                hint->replace(QStringLiteral("#13#10"), QStringLiteral("\r\n"));
            }
        }
        // For a plain button an empty hint still gets here and removes its tool tip.
        if (hint) {
            button.setToolTip(*hint);
        }
        return;
    }
    case ComponentKind::TabSheet: {
        auto& page = static_cast<QWidget&>(component);
        // A page's parent is the tab widget's inner stack, and the parent of that is the
        // QTabWidget. KindOf has verified both steps, so neither pointer can be null here.
        auto* tabs = static_cast<QTabWidget*>(page.parent()->parent());
        if (const auto caption = texts.caption(name)) {
            tabs->setTabText(tabs->indexOf(&page), *caption);
        }
        return;
    }
    case ComponentKind::ComboBox: {
        auto& box = static_cast<QComboBox&>(component);
        // A box without a tool tip is not given one, so a hint that empties it also ends later
        // translation of that tip.
        if (!box.toolTip().isEmpty()) {
            if (const auto hint = texts.hint(name)) {
                box.setToolTip(*hint);
            }
        }
        // Items are renamed in place, which keeps the selected index valid.
        fillList(texts.list(name, false), box.count(),
                 [&box](int i, const QString& text) { box.setItemText(i, text); });
        return;
    }
    case ComponentKind::StatusBar: {
        const QList<QLabel*> panels = StatusPanels(static_cast<QStatusBar&>(component));
        fillList(texts.list(name, false), static_cast<int>(panels.size()),
                 [&panels](int i, const QString& text) { panels[i]->setText(text); });
        return;
    }
    case ComponentKind::PopupMenu: {
        // Separators are actions too and take up a position, so the list needs an entry for each:
        // "-" keeps it a separator, while other text turns it into a normal item.
        const QList<QAction*> items = static_cast<QMenu&>(component).actions();
        fillList(texts.list(name, true), static_cast<int>(items.size()),
                 [&items](int i, const QString& text) { SetMenuItemCaption(*items[i], text); });
        return;
    }
    }
}

} // namespace

void ApplyLanguage(QWidget& window, const std::string& folder, int code) {
    const std::string form = window.objectName().toStdString();
    const WindowTexts texts(language::LanguageFilePath(folder, code), form);
    if (const auto title = texts.caption(form)) {
        window.setWindowTitle(*title);
    }
    // The search is recursive, so nested components are reached as well. A named QAction is
    // visited but has kind None; its text changes through its menu.
    for (QObject* component : window.findChildren<QObject*>()) {
        const QString name = component->objectName();
        // Unnamed objects and Qt's own inner widgets are no components of the window.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
            continue;
        }
        applyTo(*component, win1252::fromUnicode(name), texts, code);
    }
}

} // namespace gui
