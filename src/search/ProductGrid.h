#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// Rows made ready off the window's thread for one hand-over: the records of consecutive
// grid rows, in the grid's own record format, so the window only copies them in.
class RowBatch {
public:
    explicit RowBatch(std::size_t firstRow) : firstRow_(firstRow) {}

    // Adds the record of the next row: its first `columns` fields (an empty row has none).
    void Add(const std::vector<std::string_view>& fields, std::size_t columns);

    std::size_t firstRow() const { return firstRow_; }
    std::size_t size() const { return records_.size(); }

private:
    friend class ProductGrid;
    struct Record {
        std::uint32_t start;  // in bytes_
        std::uint32_t length; // 0 for an empty row, which has no record
    };

    std::size_t firstRow_;
    std::string bytes_;
    std::vector<Record> records_;
};

// The cells of the product table viewer's grid as Windows-1252 bytes: row 0 is the header
// row, rows below it hold the lines of the table. Cells are kept compact for tables of a
// million lines: each filled row is one record (a cell count, then each cell's length and
// bytes) in blocks of about a megabyte that are never moved, so the grid grows without
// copying itself; a row costs 8 bytes beside its record. A cell outside a row's record, or
// outside the grid, reads as empty.
class ProductGrid {
public:
    // The grid of a new window: 3 columns, 2 rows, every cell empty.
    ProductGrid();

    std::size_t columnCount() const { return columns_; }
    std::size_t rowCount() const { return rows_.size(); }
    std::string_view cell(std::size_t row, std::size_t column) const;
    bool rowFilled(std::size_t row) const { return row < rows_.size() && rows_[row] != Unfilled; }

    // Empties every cell, sets 3 columns and 2 rows and writes the header "Código",
    // "Descrição", "Preço".
    void Reset();

    // Column count (at least 1) and row count (at least 1, the header row). Cells of rows
    // that stay are kept; rows added are empty.
    void SetSize(std::size_t columns, std::size_t rows);

    // Puts the batch's rows into the grid; rows past the last grid row are not kept.
    void PutBatch(const RowBatch& batch);

    // Writes fields into row, field k into column k; fields past the last column are not
    // kept, columns past the last field become empty.
    void SetRow(std::size_t row, const std::vector<std::string_view>& fields);

    // Moves every column right of column (header included) one to the left and removes the
    // last column; a single column stays, emptied. A column outside the grid changes nothing.
    void DeleteColumn(std::size_t column);

    // Cuts the grid after the first row below the header whose cell in column 0 is empty,
    // so that this row becomes the last one. Returns whether the grid was cut.
    bool CutAtFirstEmptyRow();

    // Row as a line of the saved file: every column's cell followed by ";".
    std::string SavedLine(std::size_t row) const;

private:
    static constexpr std::uint64_t Unfilled = UINT64_MAX;
    static constexpr std::size_t BlockBytes = std::size_t{1} << 20;

    std::vector<std::string_view> RowCells(std::size_t row) const;
    // Stores a record and gives its place: the block's index in the high 32 bits, the
    // offset inside the block in the low 32.
    std::uint64_t Store(std::string_view record);

    std::size_t columns_ = 3;
    std::vector<std::uint64_t> rows_; // the place of each row's record, or Unfilled
    std::vector<std::string> blocks_; // each filled up to its capacity, never reallocated
};

// The bytes of the saved grid: every row, the header row first, as SavedLine, each line
// ended by CR LF. progress is called once per row written.
template <typename Progress> std::string SavedBytes(const ProductGrid& grid, Progress&& progress) {
    std::string bytes;
    for (std::size_t row = 0; row < grid.rowCount(); ++row) {
        bytes += grid.SavedLine(row);
        bytes += "\r\n";
        progress();
    }
    return bytes;
}

// Writes bytes to the file at localPath, replacing it. False when it cannot be written.
bool WriteFileBytes(const std::string& localPath, std::string_view bytes);

} // namespace search
