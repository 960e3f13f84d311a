#include "gui/ComponentKinds.h"
#include "gui/PrincipalWindow.h"
#include "gui/configuration/TfmConfiguracao.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <set>

namespace {

constexpr const char* Missing = "\n";

// Whether section holds key in the language file of code, as the first start writes it.
bool hasEntry(const ProfileFile& file, const std::string& section, const std::string& key) {
    return file.readString(section, key, Missing) != Missing;
}

// A text that reads the same in every language (a number, "...") needs no entry.
bool languageNeutral(const QString& text) {
    for (const QChar c : text) {
        if (c.isLetter()) {
            return false;
        }
    }
    return true;
}

bool insideFileDialog(const QObject& component) {
    for (const QObject* p = component.parent(); p != nullptr; p = p->parent()) {
        if (qobject_cast<const QFileDialog*>(p)) {
            return true; // Qt's own dialog, translated by Qt
        }
    }
    return false;
}

// The texts a window shows that a language file must give, one line each: "kind name: text"
// for every text that has no entry in file. Components are those ApplyLanguage walks (named,
// by kind); a button's caption may come from its own caption entry or from its tool tip's.
std::vector<std::string> missingEntries(const QWidget& window, const ProfileFile& file,
                                        const std::set<QString>& dataLists) {
    const std::string form = window.objectName().toStdString();
    const std::string captions = form + ".Caption";
    const std::string hints = form + ".Hint";
    const std::string lists = form + ".Text";
    std::vector<std::string> missing;
    const auto need = [&](bool present, const char* what, const QString& name,
                          const QString& text) {
        if (!present && !text.isEmpty() && !languageNeutral(text)) {
            missing.push_back(std::string(what) + " " + name.toStdString() + ": " +
                              text.toStdString());
        }
    };
    for (QObject* component : window.findChildren<QObject*>()) {
        const QString name = component->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            insideFileDialog(*component)) {
            continue;
        }
        const std::string key = win1252::fromUnicode(name);
        const auto widget = [component] { return static_cast<QWidget*>(component); };
        switch (gui::KindOf(*component)) {
        case gui::ComponentKind::Label:
            need(hasEntry(file, captions, key), "caption", name,
                 static_cast<QLabel*>(component)->text());
            break;
        case gui::ComponentKind::EditBox:
            need(hasEntry(file, hints, key), "hint", name, widget()->toolTip());
            break;
        case gui::ComponentKind::Button:
        case gui::ComponentKind::CheckBox:
            need(hasEntry(file, captions, key) || hasEntry(file, hints, key), "caption", name,
                 static_cast<QAbstractButton*>(component)->text());
            need(hasEntry(file, hints, key), "hint", name, widget()->toolTip());
            break;
        case gui::ComponentKind::TabSheet: {
            auto* tabs = static_cast<QTabWidget*>(component->parent()->parent());
            need(hasEntry(file, captions, key), "tab", name,
                 tabs->tabText(tabs->indexOf(widget())));
            break;
        }
        case gui::ComponentKind::ComboBox: {
            auto* box = static_cast<QComboBox*>(component);
            need(hasEntry(file, hints, key), "hint", name, box->toolTip());
            if (dataLists.count(name) == 0 && box->count() > 0) {
                // Every item of a fixed list from the list entry, none left empty.
                const std::string list = file.readString(lists, key, "");
                const int elements = static_cast<int>(std::count(list.begin(), list.end(), ';'));
                need(elements >= box->count(), "list", name, box->itemText(0));
            }
            break;
        }
        case gui::ComponentKind::StatusBar:
            need(hasEntry(file, lists, key), "list", name, QStringLiteral("panels"));
            break;
        case gui::ComponentKind::PopupMenu:
            need(hasEntry(file, captions, key), "list", name, QStringLiteral("items"));
            break;
        case gui::ComponentKind::None:
        case gui::ComponentKind::FileDialog:
            break;
        }
    }
    return missing;
}

class LanguageEntries : public PrincipalWindow,
                        public ::testing::WithParamInterface<std::pair<const char*, int>> {};

// Every caption, tool tip and list item of the two windows that take their texts from the
// language files has an entry in each of the three files, as the first start writes them.
// Lists of data (the computer's addresses, the installed fonts) are no captions; the style
// lists of the screen editor's rows are not in the files yet and are left out here.
TEST_P(LanguageEntries, EveryTextOfTheWindowsHasAnEntry) {
    writeIni();
    create();
    window->show();
    window->tbConfiguracaoClick();
    TfmConfiguracao* configuration = window->Configuracao();
    ASSERT_TRUE(QTest::qWaitForWindowActive(configuration));
    const ProfileFile file(language::LanguageFilePath(folder.path(), GetParam().second));
    std::set<QString> dataLists{QStringLiteral("cbIPRemoto")};
    for (int row = 0; row < 10; ++row) {
        dataLists.insert(QStringLiteral("cbFonte%1").arg(row));
        dataLists.insert(QStringLiteral("cbEstilo%1").arg(row));
    }
    for (const QWidget* w :
         {static_cast<const QWidget*>(window.get()), static_cast<const QWidget*>(configuration)}) {
        const std::vector<std::string> missing = missingEntries(*w, file, dataLists);
        std::string all;
        for (const std::string& line : missing) {
            all += line + "\n";
        }
        EXPECT_TRUE(missing.empty())
            << w->objectName().toStdString() << " in " << GetParam().first << ":\n"
            << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LanguageEntries,
                         ::testing::Values(std::pair{"Portuguese", 9}, std::pair{"English", 10},
                                           std::pair{"Spanish", 11}),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace
