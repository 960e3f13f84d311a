/*
 * Drives the table viewer through its named controls against table files in a temporary folder. A
 * test sets a path, clicks the open button, and lets the event loop run while the load fills the
 * grid; calling Timer1Timer directly then lets the viewer notice that the load has ended. Results
 * are checked in two ways: through the Qt model, which leaves the header out of its rows, and
 * through the grid or a saved copy, where the header is row 0. Table and saved bytes are
 * Windows-1252, while the model gives Unicode.
 */
#include "gui/configuration/ProductTableViewer.h"
#include "language/LanguageFiles.h"
#include "search/ProductGrid.h"
#include "search/ProductGridModel.h"
#include "search/TableFile.h"

#include "support/ModalAnswer.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QEventLoop>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The literal is split after \xF3 because a hex escape takes in as many hex digits as follow it:
// joined, the d of "digo" would become part of the escape.
const std::string Header = "C\xF3"
                           "digo;Descri\xE7\xE3o;Pre\xE7o;";

// Fixes the language, since the tests compare Portuguese texts such as "Aviso" and the column
// headers.
MessageTables PortugueseTexts() {
    return language::BuiltInMessageTables(language::Portuguese);
}

// Runs the event loop until done() holds (Timer1's 1000 ms poll is called directly, so a
// test does not wait for it).
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    // The zero-interval timer calls done() on each pass of the loop, so queued work from a load is
    // delivered between calls. On a timeout the loop quits too, and the last done() decides the
    // result. That makes done() run once more after it has already held, so it must bear being
    // repeated.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(0);
    loop.exec();
    return done();
}

// Member order matters: texts must be initialized before viewer_, which is built from it, and
// folder, declared first, is destroyed last, after the viewer that reads its files.
class Viewer : public ::testing::Test {
protected:
    ProductTableViewer& viewer() { return viewer_; }
    const search::ProductGrid& grid() { return viewer_.model().grid(); }
    // Looks a child up by object name and type. A wrong name or type gives null, which most
    // callers dereference without a check.
    template <typename T> T* control(const char* name) { return viewer_.findChild<T*>(name); }

    // Loads the table file name (written with bytes) and waits until Timer1 sees the end.
    void Load(const std::string& name, const std::string& bytes) {
        // The ASSERT below returns from Load only, so after a timeout the calling test still goes
        // on to its own checks.
        folder.write(name, bytes);
        viewer_.SetTablePath(QString::fromStdString(folder.file(name)));
        control<QPushButton>("btnAbrirArquivo")->click();
        ASSERT_TRUE(RunUntil([&] {
            viewer_.Timer1Timer();
            return !viewer_.Loading();
        }));
    }

    // Saving over an existing file asks a question, so a test without a ModalAnswer can call this
    // once, while saida.csv does not exist yet.
    std::string SaveAndRead() {
        viewer_.SaveTo(QString::fromStdString(folder.file("saida.csv")));
        return folder.read("saida.csv");
    }

    TempFolder folder;
    MessageTables texts = PortugueseTexts();
    ProductTableViewer viewer_{texts};
};

TEST_F(Viewer, StartsIdleWithAnEmptyThreeColumnGrid) {
    // isVisibleTo asks whether the button would show if the window did. The window is not shown
    // here, so isVisible() would be false even for a button that is not hidden.
    EXPECT_FALSE(control<QPushButton>("btnCancelaLoad")->isVisibleTo(&viewer()));
    EXPECT_TRUE(control<QAction>("SalvarArquivo1")->isEnabled());
    EXPECT_TRUE(control<QAction>("Excluir1")->isEnabled());
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 0);
    auto* view = control<QTableView>("StringGrid1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->columnCount(), 3);
    EXPECT_EQ(view->model()->rowCount(), 1) << "2 grid rows: the header and one row";
    EXPECT_EQ(view->columnWidth(0), 100);
    EXPECT_EQ(view->columnWidth(1), 206);
    EXPECT_EQ(view->columnWidth(2), 100);
    EXPECT_EQ(control<QTimer>("Timer1")->interval(), 1000);
    EXPECT_FALSE(control<QTimer>("Timer1")->isActive());
}

// Each cell is followed by a semicolon, so three empty cells give ";;;". The header line is empty
// as well: its texts come with the first load, as the empty-file case below shows.
TEST_F(Viewer, SaveBeforeAnyLoadWritesTwoEmptyLines) {
    EXPECT_EQ(SaveAndRead(), ";;;\r\n;;;\r\n");
}

struct LoadCase {
    const char* name;
    std::string table;
    std::size_t columns;
    std::string saved; // the grid saved after the load
};

// Googletest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewerLoad : public Viewer, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ViewerLoad, ShowsTheLinesUnderTheHeader) {
    Load("tabela.txt", GetParam().table);
    EXPECT_EQ(grid().columnCount(), GetParam().columns);
    EXPECT_EQ(SaveAndRead(), GetParam().saved);
    EXPECT_FALSE(control<QPushButton>("btnCancelaLoad")->isVisibleTo(&viewer()));
    EXPECT_FALSE(control<QTimer>("Timer1")->isActive());
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 0);
}

// The first line sets the column count: "1;A" gives 2, so EXTRA in the next line is dropped, and
// an empty first line gives 1. A final semicolon adds no column, and short lines are filled up
// with empty cells. CR, LF and CRLF each end a line, and the last line needs no end. The names
// become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLoad,
    ::testing::Values(LoadCase{"ThreeFieldsNoFinalSemicolon", "123;ARROZ;990\r\n124;FEIJAO;750\r\n",
                               3, Header + "\r\n123;ARROZ;990;\r\n124;FEIJAO;750;\r\n"},
                      LoadCase{"FourthFieldNotShown", "123;ARROZ;990;\r\n124;FEIJAO;750;OFERTA\r\n",
                               3, Header + "\r\n123;ARROZ;990;\r\n124;FEIJAO;750;\r\n"},
                      LoadCase{"LineWithoutSemicolonFillsColumn0", "123;ARROZ;990\r\nSEMPONTO\r\n",
                               3, Header + "\r\n123;ARROZ;990;\r\nSEMPONTO;;;\r\n"},
                      LoadCase{"MixedLineEnds", "1;A;2\n3;B;4\r5;C;6", 3,
                               Header + "\r\n1;A;2;\r\n3;B;4;\r\n5;C;6;\r\n"},
                      LoadCase{"FewerColumnsDropTheHeaderTexts", "1;A\r\n2;B;EXTRA\r\n", 2,
                               "C\xF3"
                               "digo;Descri\xE7\xE3o;\r\n1;A;\r\n2;B;\r\n"},
                      LoadCase{"EmptyFirstLineGivesOneColumn", "\r\n1;A\r\n", 1,
                               "C\xF3"
                               "digo;\r\n;\r\n1;\r\n"},
                      LoadCase{"Windows1252Kept",
                               "7;A\xC7\xDA"
                               "CAR;5\r\n",
                               3,
                               Header + "\r\n7;A\xC7\xDA"
                                        "CAR;5;\r\n"},
                      LoadCase{"EmptyFileLeavesTheResetGrid", "", 3, Header + "\r\n;;;\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Viewer, ShowsCellsAndHeaderAsUnicode) {
    Load("tabela.txt", "7;A\xC7\xDA"
                       "CAR;5\r\n");
    const QAbstractItemModel& model = *control<QTableView>("StringGrid1")->model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Código"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Descrição"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Preço"));
    // Row 0 of the model is row 1 of the grid, the first line of the table.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString::fromUtf8("AÇÚCAR"));
}

TEST_F(Viewer, AtMost255ColumnsFromALongFirstLine) {
    std::string line;
    // 300 fields, each holding its own index, so the last column kept, index 254, must read "254".
    for (int k = 0; k < 300; ++k) {
        line += std::to_string(k) + ";";
    }
    Load("largo.txt", line + "\r\n");
    EXPECT_EQ(grid().columnCount(), 255u);
    EXPECT_EQ(grid().cell(1, 254), "254");
}

TEST_F(Viewer, ExcluirColunaOnColumn0KeepsDescriptionAndPrice) {
    const std::string table = "123;ARROZ;990\r\n124;FEIJAO;750\r\n";
    Load("tabela.txt", table);
    auto* view = control<QTableView>("StringGrid1");
    // The action removes the current column, so the cell has to be selected before the trigger.
    // The columns to its right move left with their headers.
    view->setCurrentIndex(view->model()->index(0, 0));
    control<QAction>("Excluir1")->trigger();
    EXPECT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(),
              QString::fromUtf8("Descrição"));
    EXPECT_EQ(SaveAndRead(), "Descri\xE7\xE3o;Pre\xE7o;\r\nARROZ;990;\r\nFEIJAO;750;\r\n");
    EXPECT_EQ(folder.read("tabela.txt"), table) << "the table file is not changed";
}

TEST_F(Viewer, ReplaceQuestionNoLeavesTheFileAndYesReplacesIt) {
    Load("tabela.txt", "1;A;2\r\n");
    folder.write("saida.csv", "ANTIGO");
    {
        // Each answer lives in its own block, so the No is gone before the Yes is set up and each
        // count covers one save.
        ModalAnswer no = ModalAnswer::press(QMessageBox::No);
        viewer().SaveTo(QString::fromStdString(folder.file("saida.csv")));
        EXPECT_EQ(no.count(), 1);
        EXPECT_EQ(no.title(), "Aviso");
        EXPECT_EQ(no.text(), "Substituir arquivo?");
        EXPECT_EQ(no.icon(), QMessageBox::Question);
    }
    EXPECT_EQ(folder.read("saida.csv"), "ANTIGO");
    {
        ModalAnswer yes = ModalAnswer::press(QMessageBox::Yes);
        viewer().SaveTo(QString::fromStdString(folder.file("saida.csv")));
        EXPECT_EQ(yes.count(), 1);
    }
    EXPECT_EQ(folder.read("saida.csv"), Header + "\r\n1;A;2;\r\n");
}

TEST_F(Viewer, MissingTableRunsOpenFileAndStopsWhenItGivesNoFile) {
    int asked = 0;
    std::string chosen;
    // Stands in for the file dialog. chosen is captured by reference: empty now, it acts as a
    // cancelled dialog, and setting it later changes the next answer.
    viewer().SetOpenFile([&] {
        ++asked;
        return QString::fromStdString(chosen);
    });
    viewer().SetTablePath(QString::fromStdString(folder.file("falta.txt")));
    control<QPushButton>("btnAbrirArquivo")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(viewer().Loading());
    EXPECT_FALSE(control<QPushButton>("btnCancelaLoad")->isVisibleTo(&viewer()));
    EXPECT_EQ(SaveAndRead(), ";;;\r\n;;;\r\n") << "the grid is not reset";

    folder.write("escolhida.txt", "9;Z;1\r\n");
    chosen = folder.file("escolhida.txt");
    // The path still names the missing falta.txt, so this click asks again. The chosen file then
    // becomes the table path and is loaded.
    control<QPushButton>("btnAbrirArquivo")->click();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(RunUntil([&] {
        viewer().Timer1Timer();
        return !viewer().Loading();
    }));
    EXPECT_EQ(viewer().TablePath(), QString::fromStdString(chosen));
    EXPECT_EQ(grid().SavedLine(1), "9;Z;1;");
}

// A table past a limit is refused with a message that names the file and the limit, and
// the progress bar is left empty (an empty range would be drawn as a busy bar for ever).
TEST_F(Viewer, ARefusedOrEmptyTableLeavesNoBusyBarAndSaysWhy) {
    auto* progress = control<QProgressBar>("ProgressBar1");
    Load("vazia.txt", "");
    EXPECT_GT(progress->maximum(), progress->minimum()) << "an empty table";
    EXPECT_EQ(progress->value(), progress->minimum());

    // One line end more than the limit, so the table is refused by the smallest possible excess.
    const std::string tooMany(search::TableFile::MaxLines + 1, '\n');
    {
        // Must exist before Load, because the message box may open while Load is still running the
        // event loop.
        ModalAnswer answer = ModalAnswer::press(QMessageBox::Ok);
        Load("muitas.txt", tooMany);
        // The load can count as ended before the message is answered, so the answer is awaited
        // separately.
        ASSERT_TRUE(RunUntil([&] { return answer.count() == 1; }, 10000));
        EXPECT_EQ(answer.title(), "Aviso");
        EXPECT_TRUE(answer.text().contains(QString::fromStdString(folder.file("muitas.txt"))))
            << answer.text().toStdString();
        EXPECT_TRUE(answer.text().contains("4194304")) << answer.text().toStdString();
    }
    EXPECT_GT(progress->maximum(), progress->minimum()) << "a refused table";
    EXPECT_EQ(progress->value(), progress->minimum());
    EXPECT_FALSE(control<QPushButton>("btnCancelaLoad")->isVisibleTo(&viewer()));
    EXPECT_EQ(grid().rowCount(), 2u) << "the grid keeps its reset";
}

// Numbers start at 0 and grid row 0 is the header, so grid row r holds the prefix and r - 1.
std::string ManyLines(const char* prefix, int count) {
    std::string bytes;
    for (int n = 0; n < count; ++n) {
        bytes += prefix + std::to_string(n) + ";P;1\r\n";
    }
    return bytes;
}

// A load of many lines cancelled while rows are filled; one hand-over per line, so
// the cancel falls between two rows.
TEST_F(Viewer, CancelKeepsTheFilledRowsAndDisablesSave) {
    viewer().SetBatchSize(1);
    // Needed because this test uses isVisible() and a real mouse click.
    viewer().show();
    folder.write("grande.txt", ManyLines("C", 200000));
    viewer().SetTablePath(QString::fromStdString(folder.file("grande.txt")));
    control<QPushButton>("btnAbrirArquivo")->click();
    auto* cancel = control<QPushButton>("btnCancelaLoad");
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(control<QTimer>("Timer1")->isActive());
    auto* progress = control<QProgressBar>("ProgressBar1");
    // The worker counts the lines, then the progress runs to their number.
    ASSERT_TRUE(RunUntil([&] { return progress->maximum() != 1; }));
    EXPECT_EQ(progress->maximum(), 200000);
    // Waits for 500 rows so that the cancel comes well inside the load, neither before the first
    // row nor after the last.
    ASSERT_TRUE(RunUntil([&] { return progress->value() >= 500; }));

    EXPECT_EQ(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(control<QAction>("SalvarArquivo1")->isEnabled());
    EXPECT_EQ(progress->value(), 0);
    // With 600 rows filled, for example, the grid keeps 602: the header, the 600 and one empty
    // row. A full load would have 200001, the header and 200000 lines.
    const std::size_t rows = grid().rowCount();
    EXPECT_GT(rows, 500u);
    EXPECT_LT(rows, 200001u) << "the grid ends at the first row still empty";
    EXPECT_EQ(grid().cell(rows - 1, 0), "");
    // Leaves out the header and the empty last row. The rows between must be in file order without
    // gaps.
    for (std::size_t row = 1; row + 1 < rows; ++row) {
        ASSERT_EQ(grid().cell(row, 0), "C" + std::to_string(row - 1)) << "row " << row;
    }

    // Cancelling resets the controls at once, but Loading() may hold until Timer1Timer sees the
    // end, so the row count is compared again after that.
    ASSERT_TRUE(RunUntil([&] {
        viewer().Timer1Timer();
        return !viewer().Loading();
    }));
    EXPECT_EQ(grid().rowCount(), rows) << "no row is filled after the cancel";
    EXPECT_EQ(grid().cell(rows - 1, 0), "");
    EXPECT_FALSE(control<QTimer>("Timer1")->isActive());
}

TEST_F(Viewer, OpeningDuringALoadCancelsItAndLoadsTheNewTable) {
    viewer().SetBatchSize(1);
    folder.write("primeira.txt", ManyLines("A", 200000));
    viewer().SetTablePath(QString::fromStdString(folder.file("primeira.txt")));
    control<QPushButton>("btnAbrirArquivo")->click();
    // Row 100 being filled proves that the first load is under way when the second one starts.
    ASSERT_TRUE(RunUntil([&] { return !grid().cell(100, 0).empty(); }));

    Load("segunda.txt", "1;X;2\r\n2;Y;3\r\n");
    EXPECT_EQ(SaveAndRead(), Header + "\r\n1;X;2;\r\n2;Y;3;\r\n");
    // A cancel disables saving, so the new load has to leave it enabled again.
    EXPECT_TRUE(control<QAction>("SalvarArquivo1")->isEnabled());
    // Nothing of the first load arrives later.
    QTest::qWait(50);
    // The header and the two lines of the second table.
    EXPECT_EQ(grid().rowCount(), 3u);
}

} // namespace
