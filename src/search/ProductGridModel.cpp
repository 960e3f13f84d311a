#include "search/ProductGridModel.h"

#include "platform/Win1252.h"

#include <algorithm>

namespace search {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.rowCount() - 1);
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
    endResetModel();
}

void ProductGridModel::SetSize(std::size_t columns, std::size_t rows) {
    beginResetModel();
    grid_.SetSize(columns, rows);
    endResetModel();
}

void ProductGridModel::PutRows(const RowBatch& rows) {
    // Grid row r is model row r - 1: the grid's header row is the view's header.
    const std::size_t end = std::min(rows.firstRow() + rows.size(), grid_.rowCount());
    if (rows.size() == 0 || rows.firstRow() == 0 || rows.firstRow() >= end) {
        return;
    }
    grid_.PutBatch(rows);
    emit dataChanged(index(static_cast<int>(rows.firstRow() - 1), 0),
                     index(static_cast<int>(end - 2), columnCount() - 1), {Qt::DisplayRole});
}

void ProductGridModel::DeleteColumn(std::size_t column) {
    beginResetModel();
    grid_.DeleteColumn(column);
    endResetModel();
}

bool ProductGridModel::CutAtFirstEmptyRow() {
    beginResetModel();
    const bool cut = grid_.CutAtFirstEmptyRow();
    endResetModel();
    return cut;
}

} // namespace search
