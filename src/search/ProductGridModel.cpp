/*
 * Presents the grid to Qt views and keeps shown_, the count of rows announced to them, in step
 * with it. Reads convert one cell of grid_ at a time; changes put Qt's begin and end
 * notifications, or a change signal, around the update. Outside a reset, shown_ moves through
 * ShowRows alone, which serves PutRows, ShowAllRows and CutAtFirstEmptyRow.
 */
#include "search/ProductGridModel.h"

#include "platform/Win1252.h"

#include <algorithm>

namespace search {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    // Takes the smaller count because shown_ can exceed the grid for a moment, after
    // CutAtFirstEmptyRow has cut it and before ShowAllRows follows. A valid parent is a cell, and
    // cells have no children in a table.
    return parent.isValid() ? 0 : static_cast<int>(std::min(shown_, grid_.rowCount() - 1));
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.columnCount());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return win1252::toUnicode(grid_.cell(static_cast<std::size_t>(index.row()) + 1,
                                         static_cast<std::size_t>(index.column())));
}

QVariant ProductGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0) {
        return {};
    }
    return win1252::toUnicode(grid_.cell(0, static_cast<std::size_t>(section)));
}

void ProductGridModel::Reset() {
    beginResetModel();
    grid_.Reset();
    shown_ = grid_.rowCount() - 1;
    endResetModel();
}

void ProductGridModel::SetSize(std::size_t columns, std::size_t rows) {
    beginResetModel();
    grid_.SetSize(columns, rows);
    // Set inside the reset, so views come out of it with no rows and grow as PutRows fills the
    // grid.
    shown_ = 0;
    endResetModel();
}

void ProductGridModel::ShowRows(std::size_t count) {
    count = std::min(count, grid_.rowCount() - 1);
    if (count > shown_) {
        // Qt takes the first and last row inclusively: going from 4 shown rows to 7 announces rows
        // 4 to 6. shown_ changes between the two calls because rowCount reads it.
        beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(count - 1));
        shown_ = count;
        endInsertRows();
    } else if (count < shown_) {
        beginRemoveRows(QModelIndex(), static_cast<int>(count), static_cast<int>(shown_ - 1));
        shown_ = count;
        endRemoveRows();
    }
}

void ProductGridModel::PutRows(const RowBatch& rows) {
    // Grid row r is model row r - 1: the grid's header row is the view's header.
    const std::size_t end = std::min(rows.firstRow() + rows.size(), grid_.rowCount());
    // A batch starting at row 0 would overwrite the header, and firstRow() - 1 below would wrap
    // round.
    if (rows.size() == 0 || rows.firstRow() == 0 || rows.firstRow() >= end) {
        return;
    }
    grid_.PutBatch(rows);
    const std::size_t wasShown = shown_;
    ShowRows(end - 1);
    // Rows just inserted are read by the view anyway, so dataChanged covers just those shown
    // before. With rows 5 to 7 put and 6 model rows shown, end is 8, row 6 is inserted and rows 4
    // to 5 are reported as changed.
    if (rows.firstRow() - 1 < wasShown) {
        emit dataChanged(
            index(static_cast<int>(rows.firstRow() - 1), 0),
            index(static_cast<int>(std::min(end - 1, wasShown) - 1), columnCount() - 1),
            {Qt::DisplayRole});
    }
}

void ProductGridModel::ShowAllRows() {
    ShowRows(grid_.rowCount() - 1);
}

void ProductGridModel::DeleteColumn(std::size_t column) {
    if (column >= grid_.columnCount()) {
        return;
    }
    if (grid_.columnCount() > 1) {
        // Removing the column tells the view without a reset, which would cost it a pause
        // for every row it holds.
        beginRemoveColumns(QModelIndex(), static_cast<int>(column), static_cast<int>(column));
        grid_.DeleteColumn(column);
        endRemoveColumns();
        return;
    }
    // A single column is not announced as removed: its header and shown cells are reported as
    // changed instead. With no rows shown there is no cell to name.
    grid_.DeleteColumn(column);
    emit headerDataChanged(Qt::Horizontal, 0, 0);
    if (shown_ > 0) {
        emit dataChanged(index(0, 0), index(static_cast<int>(shown_) - 1, 0), {Qt::DisplayRole});
    }
}

bool ProductGridModel::CutAtFirstEmptyRow() {
    const bool cut = grid_.CutAtFirstEmptyRow();
    ShowAllRows();
    return cut;
}

} // namespace search
