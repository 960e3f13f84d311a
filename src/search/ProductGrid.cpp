/*
 * Packs each table row into a byte record and finds single cells again by walking that record. A
 * row goes in through SetRow, or through RowBatch::Add and later PutBatch; both encode it with
 * PutRecord and hand the bytes to Store, whose returned place is kept in rows_. cell is the one
 * reader of records, and RowCells, CutAtFirstEmptyRow and SavedLine go through it. Overwriting or
 * dropping a row changes only rows_; its old record stays in blocks_ until Reset or DeleteColumn
 * replaces the blocks.
 */
#include "search/ProductGrid.h"

#include <algorithm>
#include <fstream>

namespace search {

namespace {

// Zero still takes one byte; 300 becomes 0xAC 0x02 (44 with the top bit set, then 2).
void PutLength(std::string& out, std::size_t value) {
    // 7 bits a byte, low bits first; the top bit says another byte follows.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Leaves p on the first byte after the length. No end is checked, so p must stand on a length
// written by PutLength.
std::size_t GetLength(const char*& p) {
    std::size_t value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
        shift += 7;
    }
}

// The record of fields' first `columns` fields appended to out; false for a row whose
// kept fields are all empty, which needs no record.
bool PutRecord(std::string& out, const std::vector<std::string_view>& fields, std::size_t columns) {
    const std::size_t count = std::min(fields.size(), columns);
    // Text past `columns` does not count, and with no fields at all the row is empty too.
    const bool empty =
        std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count),
                    [](std::string_view f) { return f.empty(); });
    if (empty) {
        return false;
    }
    PutLength(out, count);
    for (std::size_t k = 0; k < count; ++k) {
        PutLength(out, fields[k].size());
        out.append(fields[k]);
    }
    return true;
}

} // namespace

void RowBatch::Add(const std::vector<std::string_view>& fields, std::size_t columns) {
    const std::size_t start = bytes_.size();
    // For an empty row nothing is appended, so the length below comes out as 0, which PutBatch
    // reads as Unfilled.
    PutRecord(bytes_, fields, columns);
    records_.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(bytes_.size() - start)});
}

ProductGrid::ProductGrid() : rows_(2, Unfilled) {}

std::uint64_t ProductGrid::Store(std::string_view record) {
    // Appending only within reserved capacity keeps the bytes where they are, so views returned by
    // cell stay valid while rows are added. A record larger than BlockBytes gets a block of its
    // own size.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < record.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(BlockBytes, record.size()));
    }
    std::string& block = blocks_.back();
    // Taken before the append, while the size is still the record's start: offset 16 in the third
    // block gives 0x200000010.
    const std::uint64_t place =
        (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | block.size();
    block.append(record);
    return place;
}

void ProductGrid::PutBatch(const RowBatch& batch) {
    const std::string_view bytes(batch.bytes_);
    for (std::size_t i = 0; i < batch.records_.size(); ++i) {
        const std::size_t row = batch.firstRow_ + i;
        // Rows are consecutive, so all later ones lie outside as well.
        if (row >= rows_.size()) {
            return;
        }
        const RowBatch::Record record = batch.records_[i];
        rows_[row] =
            record.length == 0 ? Unfilled : Store(bytes.substr(record.start, record.length));
    }
}

std::string_view ProductGrid::cell(std::size_t row, std::size_t column) const {
    if (row >= rows_.size() || column >= columns_ || rows_[row] == Unfilled) {
        return {};
    }
    const std::uint64_t place = rows_[row];
    const char* p = blocks_[place >> 32].data() + (place & 0xFFFFFFFFu);
    const std::size_t count = GetLength(p);
    if (column >= count) {
        return {};
    }
    for (std::size_t k = 0; k < column; ++k) {
        // GetLength first moves p past the length bytes, then the cell's size is added to the
        // moved p.
        p += GetLength(p);
    }
    const std::size_t length = GetLength(p);
    return std::string_view(p, length);
}

std::vector<std::string_view> ProductGrid::RowCells(std::size_t row) const {
    std::vector<std::string_view> cells(columns_);
    for (std::size_t c = 0; c < columns_; ++c) {
        cells[c] = cell(row, c);
    }
    return cells;
}

void ProductGrid::Reset() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    rows_.assign(2, Unfilled);
    rows_.shrink_to_fit();
    columns_ = 3;
    // The literal is split because "d" is a hex digit and would be read as part of \xF3. columns_
    // must already be 3 here, since SetRow cuts to it.
    SetRow(0, {"C\xF3"
               "digo",
               "Descri\xE7\xE3o", "Pre\xE7o"});
}

void ProductGrid::SetSize(std::size_t columns, std::size_t rows) {
    columns_ = std::max<std::size_t>(columns, 1);
    rows_.resize(std::max<std::size_t>(rows, 1), Unfilled);
}

void ProductGrid::SetRow(std::size_t row, const std::vector<std::string_view>& fields) {
    if (row >= rows_.size()) {
        return;
    }
    // An empty row needs no record; reading it gives empty cells all the same.
    std::string record;
    rows_[row] = PutRecord(record, fields, columns_) ? Store(record) : Unfilled;
}

void ProductGrid::DeleteColumn(std::size_t column) {
    if (column >= columns_) {
        return;
    }
    // Rebuilt into fresh blocks: records of rows rewritten in place would leave the old
    // ones behind as garbage.
    ProductGrid rebuilt;
    rebuilt.columns_ = columns_;
    rebuilt.rows_.assign(rows_.size(), Unfilled);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row] == Unfilled) {
            continue;
        }
        // These views point into this grid's blocks, which stay alive until the final move.
        std::vector<std::string_view> cells = RowCells(row);
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(column));
        rebuilt.SetRow(row, cells);
    }
    // Lowered only after the rows are copied; with one column, each row was left without cells and
    // so became Unfilled.
    if (rebuilt.columns_ > 1) {
        --rebuilt.columns_;
    }
    *this = std::move(rebuilt);
}

bool ProductGrid::CutAtFirstEmptyRow() {
    for (std::size_t row = 1; row < rows_.size(); ++row) {
        // Only column 0 decides: with 5 rows and the first such cell in row 2, 3 rows remain, even
        // if row 2 has text elsewhere.
        if (cell(row, 0).empty()) {
            rows_.resize(row + 1);
            return true;
        }
    }
    return false;
}

std::string ProductGrid::SavedLine(std::size_t row) const {
    std::string line;
    for (std::size_t c = 0; c < columns_; ++c) {
        line += cell(row, c);
        line += ';';
    }
    return line;
}

bool WriteFileBytes(const std::string& localPath, std::string_view bytes) {
    std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in fail(), as does a failed
    // open.
    out.close();
    return !out.fail();
}

} // namespace search
