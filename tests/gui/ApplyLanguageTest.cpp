/*
 * Checks how the texts of a language file reach the widgets of a window. The fixture builds a
 * small window whose object names match keys of the language files, and writes the built-in files
 * into a temporary folder. A test may replace the Portuguese file with usePortuguese(), then calls
 * apply() with a language code and reads the widgets back. Many checks concern what stays
 * unchanged: a missing key, a missing file or an empty value is treated differently by different
 * kinds of component.
 */
#include "gui/ApplyLanguage.h"
#include "gui/ComponentKinds.h"
#include "language/LanguageFiles.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

namespace {

QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

// Captions come from MenuItemCaption() because a separator has an empty text() here and would
// otherwise not show up as "-".
QStringList itemsOf(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        items << gui::MenuItemCaption(*action);
    }
    return items;
}

// A small configuration window with one component of each kind, named as the language
// files name them, in a program folder that holds the three built-in language files.
class ConfigWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before the language files can be written into it.
        ASSERT_TRUE(language::CreateLanguageFolder(folder.path()));
        for (const int code : {9, 10, 11}) {
            ASSERT_TRUE(language::WriteLanguageFile(folder.path(), code));
        }
        window.setObjectName("fmConfiguracao");
        window.setWindowTitle("Design title");
        auto* layout = new QVBoxLayout(&window);
        // The generic lambda returns the widget with its own type, so the result fits the typed
        // fields below. Adding it to the layout also makes the window its parent and owner.
        auto add = [&](auto* widget, const char* name) {
            widget->setObjectName(name);
            layout->addWidget(widget);
            return widget;
        };
        sbEdit = add(new QToolButton, "sbEdit");
        edPorta = add(new QLineEdit, "edPorta");
        edMoeda = add(new QLineEdit, "edMoeda");
        lbDeletePlano = add(new QLabel("design"), "lbDeletePlano");
        cbTelaInvertida = add(new QCheckBox("design"), "cbTelaInvertida");
        cbSistemaPSQ = add(new QComboBox, "cbSistemaPSQ");
        cbSistemaPSQ->addItems({"a", "b", "c"});
        cbTipoDoArquivo = add(new QComboBox, "cbTipoDoArquivo");
        cbTipoDoArquivo->addItems({"a", "b"});
        tabs = add(new QTabWidget, "PageControl1");
        auto* page = new QWidget;
        // The name belongs to the page but the caption is held by the tab widget, which is why the
        // tests read it with tabText(0).
        page->setObjectName("TabSheet1");
        tabs->addTab(page, "design");
        // The menu and the file dialog are in no layout. They belong to the window only as its
        // children.
        pmExcluir = new QMenu(&window);
        pmExcluir->setObjectName("pmExcluir");
        pmExcluir->addAction("a");
        // A separator in the middle lets a test check that an existing separator can turn into an
        // ordinary item.
        pmExcluir->addSeparator();
        pmExcluir->addAction("c");
        OpenDialog1 = new QFileDialog(&window);
        OpenDialog1->setObjectName("OpenDialog1");
        OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    }

    void apply(int code) { gui::ApplyLanguage(window, folder.path(), code); }
    // Replaces the whole file, so a key left out of the given bytes is missing and does not fall
    // back to the built-in text. Call it before apply(9).
    void usePortuguese(const std::string& bytes) { folder.write("Language/Portugues.ini", bytes); }

    TempFolder folder;
    QWidget window;
    // These pointers own nothing: the widgets are deleted with the window.
    QToolButton* sbEdit;
    QLineEdit* edPorta;
    QLineEdit* edMoeda;
    QLabel* lbDeletePlano;
    QCheckBox* cbTelaInvertida;
    QComboBox* cbSistemaPSQ;
    QComboBox* cbTipoDoArquivo;
    QTabWidget* tabs;
    QMenu* pmExcluir;
    QFileDialog* OpenDialog1;
};

// Expected texts, held as UTF-8 and decoded in the test. The members from sbEdit to edMoeda are
// tool tips, lbDeletePlano is a label text, and firstTipo is the first item of cbTipoDoArquivo.
struct LanguageCase {
    const char* name;
    int code;
    const char* title;
    const char* sbEdit;
    const char* edPorta;
    const char* edMoeda;
    const char* lbDeletePlano;
    const char* firstTipo;
    const char* tab;
    const char* filter;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltInTexts : public ConfigWindow, public ::testing::WithParamInterface<LanguageCase> {};

// Portuguese first, then the language of the case, as a switch in a running program does.
TEST_P(BuiltInTexts, ReachTheirControlsAfterASwitchFromPortuguese) {
    const LanguageCase& c = GetParam();
    // Also fills in texts that the second language may leave alone. In the Spanish case this call
    // turns "Design title" into "Configuração" and the next one keeps it.
    apply(9);
    apply(c.code);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(sbEdit->toolTip(), QString::fromUtf8(c.sbEdit));
    EXPECT_EQ(edPorta->toolTip(), QString::fromUtf8(c.edPorta));
    EXPECT_EQ(edMoeda->toolTip(), QString::fromUtf8(c.edMoeda));
    EXPECT_EQ(lbDeletePlano->text(), QString::fromUtf8(c.lbDeletePlano));
    EXPECT_EQ(cbTipoDoArquivo->itemText(0), QString::fromUtf8(c.firstTipo));
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8(c.tab));
    EXPECT_EQ(OpenDialog1->nameFilters(), QStringList{QString::fromUtf8(c.filter)});
}

// The last argument turns the case name into part of the test name, so names have to be unique and
// made of letters and digits. Code 12 expects the same texts as code 9.
INSTANTIATE_TEST_SUITE_P(
    Languages, BuiltInTexts,
    ::testing::Values(
        LanguageCase{"Portuguese", 9, "Configuração", "Editar",
                     "Porta de comunicação com os terminais.", "Símbolo de moeda.",
                     "Remover plano de fundo", "Comando Separado Virgula", "Configuração",
                     "Arquivo Texto (*.txt *.csv *.dat)"},
        // sbedit: the English file's spelling of the key.
        LanguageCase{"English", 10, "Configuration", "Edit", "Microterminal communication port.",
                     "Currency symbol", "Remove background", "Comma-separated command",
                     "Configuration", "Text File (*.txt *.csv *.dat)"},
        // EdPorta, EdMoeda: the Spanish spellings; no fmConfiguracao line keeps the title.
        LanguageCase{"Spanish", 11, "Configuração", "Editar",
                     "Puerta de comunicación con los terminales.", "Símbolo de moneda.",
                     "Eliminar fondo", "Archivo CSV", "Configuración",
                     "Archivo Texto (*.txt *.csv *.dat)"},
        LanguageCase{"TwelveIsPortuguese", 12, "Configuração", "Editar",
                     "Porta de comunicação com os terminais.", "Símbolo de moeda.",
                     "Remover plano de fundo", "Comando Separado Virgula", "Configuração",
                     "Arquivo Texto (*.txt *.csv *.dat)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    // A null pointer and an empty value are different cases: without the key the items stay, while
    // "cbSistemaPSQ=" empties all three.
    const char* line; // the [fmConfiguracao.Text] line of cbSistemaPSQ; nullptr: none
    QStringList expected;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ComboList : public ConfigWindow, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ComboList, ReplacesItemTextsAndKeepsTheCount) {
    // The section header is written in any case, so with a null line the section exists and just
    // the key is missing.
    std::string file = "[fmConfiguracao.Text]\r\n";
    if (GetParam().line != nullptr) {
        file += std::string(GetParam().line) + "\r\n";
    }
    usePortuguese(file);
    apply(9);
    // The box starts with a, b and c, and its count stays three. "X;Y;Z;W;" loses the W, and "X;"
    // gives X and two empty items.
    EXPECT_EQ(itemsOf(*cbSistemaPSQ), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComboList,
    ::testing::Values(ListCase{"OneElementMoreIgnoresIt", "cbSistemaPSQ=X;Y;Z;W;", {"X", "Y", "Z"}},
                      ListCase{"FewerElementsEmptyTheRest", "cbSistemaPSQ=X;", {"X", "", ""}},
                      ListCase{"KeySpelledInCapitals", "CBSISTEMAPSQ=X;Y;Z;", {"X", "Y", "Z"}},
                      ListCase{"EmptyValueEmptiesEveryItem", "cbSistemaPSQ=", {"", "", ""}},
                      ListCase{"ErroLeavesTheItems", "cbSistemaPSQ=ERRO", {"a", "b", "c"}},
                      ListCase{"MissingKeyLeavesTheItems", nullptr, {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigWindow, ToolTipsOfCheckBoxesAndComboBoxesFollowTheirOwnRules) {
    // Created with the window as parent, which is enough for it to be found by name without a
    // place in the layout.
    auto* cbVazio = new QCheckBox(&window);
    cbVazio->setObjectName("cbVazio");
    cbVazio->setToolTip("design");
    // A combo box takes a tool tip only if it already has one. cbTipoDoArquivo is left without, as
    // the counterpart checked below.
    cbSistemaPSQ->setToolTip("design");
    // In a value "#13#10" stands for a line break, so the first tool tip becomes three lines
    // joined by CR LF.
    usePortuguese("[fmConfiguracao.Hint]\r\n"
                  "cbTelaInvertida=one#13#10two#13#10three\r\n"
                  "cbVazio=\r\n"
                  "cbSistemaPSQ=search\r\n"
                  "cbTipoDoArquivo=format\r\n"
                  "edPorta=\r\n");
    // Needs a text first, or an empty tool tip afterwards would not show that the file's empty
    // value was taken.
    edPorta->setToolTip("design");
    apply(9);
    EXPECT_EQ(cbTelaInvertida->toolTip(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(cbVazio->toolTip(), "design") << "an empty tool tip is not taken";
    EXPECT_EQ(cbSistemaPSQ->toolTip(), "search");
    EXPECT_EQ(cbTipoDoArquivo->toolTip(), "") << "a combo box without a tool tip gets none";
    EXPECT_EQ(edPorta->toolTip(), "") << "an edit box takes an empty tool tip";
}

TEST_F(ConfigWindow, PopupMenuItemsTakeTheListAndADashMakesASeparator) {
    // The menu starts as item, separator, item. The list makes it item, item, separator, so the
    // second entry must lose its separator state and the third must gain it.
    usePortuguese("[fmConfiguracao.Caption]\r\npmExcluir=x;y;-;\r\n");
    apply(9);
    const QList<QAction*> items = pmExcluir->actions();
    // Stops the test before the indexing below if an item was lost or added.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(itemsOf(*pmExcluir), (QStringList{"x", "y", "-"}));
    EXPECT_FALSE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[2]->text(), "") << "Qt would draw a separator's text";

    apply(10); // the built-in English list
    // The third entry was a separator a moment ago and has to come back as an ordinary item with
    // its caption.
    EXPECT_EQ(itemsOf(*pmExcluir),
              (QStringList{"Delete CFG file", "CFG Default", "Delete BMP file"}));
}

TEST_F(ConfigWindow, AMissingLanguageFileChangesNothingButTheDialogFilter) {
    // English goes in first, so any text that changes afterwards can be told from the design texts
    // and from Spanish.
    apply(10);
    const QString title = window.windowTitle();
    const QStringList items = itemsOf(*cbTipoDoArquivo);
    // The file is removed while the window already shows another language, as can happen in a
    // running program.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.file("Language/Espanol.ini"))));
    apply(11);
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(sbEdit->toolTip(), "Edit");
    EXPECT_EQ(lbDeletePlano->text(), "Remove background");
    EXPECT_EQ(itemsOf(*cbTipoDoArquivo), items);
    // The Spanish filter appears although the Spanish file is gone, so it depends on the language
    // code and not on the file.
    EXPECT_EQ(OpenDialog1->nameFilters(), QStringList{"Archivo Texto (*.txt *.csv *.dat)"});
}

} // namespace
