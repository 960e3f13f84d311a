/*
 * Checks how a product grid stores, resizes, cuts and saves rows of text cells. Many tests take
 * the small grid from Loaded(), change it once or more and compare the bytes that Saved() returns,
 * where a semicolon follows every cell and CR LF ends every row. Row 0 is the header and products
 * start at row 1. Accented letters are written as single Windows-1252 bytes. The last test fills a
 * grid from packed batches instead of single rows.
 */
#include "search/ProductGrid.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Saves the grid and checks on the way that the progress callback ran once for each row, so every
// test that compares saved bytes checks this too. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
std::string Saved(const search::ProductGrid& grid) {
    int rows = 0;
    std::string bytes = search::SavedBytes(grid, [&] { ++rows; });
    EXPECT_EQ(rows, static_cast<int>(grid.rowCount())) << "progress once per row";
    return bytes;
}

// The literal is split after \xF3 because a hex escape takes in every hex digit that follows, and
// the d of "digo" is one. The other split literals here have the same reason.
const std::string Header = "C\xF3"
                           "digo;Descri\xE7\xE3o;Pre\xE7o;";

// The grid after a load of three rows of three fields.
search::ProductGrid Loaded() {
    search::ProductGrid grid;
    grid.Reset();
    // Three columns by four rows: the header that Reset() wrote in row 0, then rows 1 to 3.
    // Reset() has to come first, as it empties the rows and goes back to two.
    grid.SetSize(3, 4);
    grid.SetRow(1, {"123", "ARROZ", "990"});
    grid.SetRow(2, {"124", "FEIJAO", "750"});
    grid.SetRow(3, {"125",
                    "A\xC7\xDA"
                    "CAR",
                    "1200"});
    return grid;
}

// A new grid has no header text until Reset() is called.
TEST(ProductGrid, NewGridSavesTwoEmptyLines) {
    search::ProductGrid grid;
    EXPECT_EQ(grid.columnCount(), 3u);
    EXPECT_EQ(grid.rowCount(), 2u);
    EXPECT_EQ(Saved(grid), ";;;\r\n;;;\r\n");
}

TEST(ProductGrid, ResetWritesTheHeaderInWindows1252AndEmptiesTheRest) {
    search::ProductGrid grid = Loaded();
    // From four rows back to two: the header and one empty row.
    grid.Reset();
    EXPECT_EQ(grid.columnCount(), 3u);
    EXPECT_EQ(Saved(grid), Header + "\r\n;;;\r\n");
}

TEST(ProductGrid, SavesEveryRowHeaderFirstWithCrLfAndSemicolons) {
    EXPECT_EQ(Saved(Loaded()), Header + "\r\n123;ARROZ;990;\r\n124;FEIJAO;750;\r\n"
                                        "125;A\xC7\xDA"
                                        "CAR;1200;\r\n");
}

TEST(ProductGrid, RowsKeepOnlyTheirColumnsAndRewriteCleanly) {
    search::ProductGrid grid;
    grid.SetSize(3, 3);
    grid.SetRow(1, {"1", "2", "3", "4"});
    EXPECT_EQ(grid.SavedLine(1), "1;2;3;") << "a fourth field is not kept";
    grid.SetRow(1, {"9"});
    EXPECT_EQ(grid.SavedLine(1), "9;;;") << "a rewritten row has no cells of the old one";
    // 70000 is past 65535, the most that two bytes can count.
    const std::string longCell(70000, '\xE9'); // a length that takes three bytes to store
    // The long cell stands between an empty one and a short one, so a length stored or read
    // wrongly would show in its neighbours.
    grid.SetRow(2, {"", longCell, "x"});
    EXPECT_EQ(grid.cell(2, 0), "");
    EXPECT_EQ(grid.cell(2, 1), longCell);
    EXPECT_EQ(grid.cell(2, 2), "x");
    // The grid has rows 0 to 2 and columns 0 to 2; reading beyond them gives an empty cell.
    EXPECT_EQ(grid.cell(7, 0), "") << "outside the grid";
    EXPECT_EQ(grid.cell(1, 5), "") << "outside the grid";
}

struct DeleteCase {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Counted from 0, so 3 is the first column outside the loaded grid, and deleting it must
    // change nothing.
    std::size_t column;
    std::size_t columnsAfter;
    std::string saved;
};

class DeleteColumn : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteColumn, MovesTheColumnsRightOfItLeft) {
    search::ProductGrid grid = Loaded();
    grid.DeleteColumn(GetParam().column);
    EXPECT_EQ(grid.columnCount(), GetParam().columnsAfter);
    // The header loses its cell like the other rows, but no row goes away.
    EXPECT_EQ(grid.rowCount(), 4u);
    EXPECT_EQ(Saved(grid), GetParam().saved);
}

// With column 1 deleted, for example, 123;ARROZ;990; is saved as 123;990; and the header loses its
// middle title.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteColumn,
    ::testing::Values(DeleteCase{"First", 0, 2,
                                 "Descri\xE7\xE3o;Pre\xE7o;\r\nARROZ;990;\r\nFEIJAO;750;\r\n"
                                 "A\xC7\xDA"
                                 "CAR;1200;\r\n"},
                      DeleteCase{"Middle", 1, 2,
                                 "C\xF3"
                                 "digo;Pre\xE7o;\r\n123;990;\r\n124;750;\r\n125;1200;\r\n"},
                      DeleteCase{"Last", 2, 2,
                                 "C\xF3"
                                 "digo;Descri\xE7\xE3o;\r\n123;ARROZ;\r\n124;FEIJAO;\r\n"
                                 "125;A\xC7\xDA"
                                 "CAR;\r\n"},
                      DeleteCase{"OutsideTheGrid", 3, 3,
                                 Header + "\r\n123;ARROZ;990;\r\n124;FEIJAO;750;\r\n"
                                          "125;A\xC7\xDA"
                                          "CAR;1200;\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductGridDeleteColumn, ASingleColumnStaysEmptied) {
    search::ProductGrid grid = Loaded();
    grid.DeleteColumn(0);
    grid.DeleteColumn(0);
    // The first two calls go from three columns to one. This third call empties the last column in
    // all four rows, header included, and the count stays at 1.
    grid.DeleteColumn(0);
    EXPECT_EQ(grid.columnCount(), 1u);
    EXPECT_EQ(Saved(grid), ";\r\n;\r\n;\r\n;\r\n");
}

TEST(ProductGridCut, EndsAtTheFirstRowWithAnEmptyFirstCell) {
    search::ProductGrid grid = Loaded();
    grid.SetSize(3, 10); // rows 4 to 9 not filled yet
    // Row 4 is the first with an empty first cell, so rows 0 to 4 remain: five in all.
    EXPECT_TRUE(grid.CutAtFirstEmptyRow());
    EXPECT_EQ(grid.rowCount(), 5u) << "the first empty row stays as the last one";
    EXPECT_EQ(grid.cell(3, 0), "125");

    search::ProductGrid gap = Loaded();
    // Only the first cell decides: row 2 ends the grid although its other cells are filled, and
    // the filled row 3 behind it is dropped.
    gap.SetRow(2, {"", "SEM CODIGO", "1"});
    EXPECT_TRUE(gap.CutAtFirstEmptyRow());
    EXPECT_EQ(gap.rowCount(), 3u) << "a filled row with an empty code also ends the grid";

    search::ProductGrid full = Loaded();
    // False tells that no row had an empty first cell and nothing was cut.
    EXPECT_FALSE(full.CutAtFirstEmptyRow());
    EXPECT_EQ(full.rowCount(), 4u);
}

} // namespace

namespace {

// Rows packed off the window's thread land as SetRow would put them: only the grid's
// columns kept, an empty row empty, nothing past the last row.
TEST(ProductGridBatch, PutsRowsAsSetRowWould) {
    search::ProductGrid grid;
    grid.SetSize(2, 4);
    // The number is the row where the batch starts; each Add() fills the next one, so the four
    // records are meant for rows 1 to 4. The grid ends at row 3, so the fourth is dropped.
    search::RowBatch batch(1);
    // The batch knows no grid, so the column count is passed in and "extra" is cut off.
    batch.Add({"1", "A", "extra"}, grid.columnCount());
    batch.Add({"", ""}, grid.columnCount());
    batch.Add({"3"}, grid.columnCount());
    batch.Add({"4", "past the last row"}, grid.columnCount());
    grid.PutBatch(batch);
    EXPECT_EQ(grid.SavedLine(1), "1;A;");
    // Two empty fields leave the row counted as not filled.
    EXPECT_FALSE(grid.rowFilled(2));
    EXPECT_EQ(grid.SavedLine(3), "3;;");
    EXPECT_EQ(grid.rowCount(), 4u);
    // A record larger than a block of the grid gets a block of its own.
    search::RowBatch big(2);
    // 3 << 20 is 3145728 bytes.
    const std::string cell(3 << 20, 'x');
    big.Add({cell, "B"}, grid.columnCount());
    grid.PutBatch(big);
    EXPECT_EQ(grid.cell(2, 0), cell);
    EXPECT_EQ(grid.cell(1, 1), "A") << "earlier rows stay where they were";
}

} // namespace
