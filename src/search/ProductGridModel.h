#pragma once

#include "search/ProductGrid.h"

#include <QAbstractTableModel>

namespace search {

// The viewer's grid as a table model: grid row 0 is the horizontal header, grid row r + 1
// is model row r. Texts are Windows-1252 cells shown as Unicode. Every change goes
// through here so that attached views follow it.
class ProductGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProductGridModel(QObject* parent = nullptr);

    const ProductGrid& grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void Reset();
    void SetSize(std::size_t columns, std::size_t rows);
    // Puts the rows of a hand-over of the loading worker into the grid.
    void PutRows(const RowBatch& rows);
    void DeleteColumn(std::size_t column);
    bool CutAtFirstEmptyRow();

private:
    ProductGrid grid_;
};

} // namespace search
