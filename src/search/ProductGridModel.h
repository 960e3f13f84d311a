#pragma once

#include "search/ProductGrid.h"

#include <QAbstractTableModel>

namespace search {

// The viewer's grid as a table model: grid row 0 is the horizontal header, grid row r + 1
// is model row r. Texts are Windows-1252 cells shown as Unicode. Every change goes
// through here so that attached views follow it.
//
// A view follows a reset with a million rows only after a pause (its headers make one entry
// a row), so the grid's rows are shown as a load fills them: after SetSize the model shows
// none, each PutRows shows the rows up to the last one it filled, and ShowAllRows the rest.
// Every other change shows the whole grid.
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
    // The end of a load: every row of the grid shown, the ones still empty too.
    void ShowAllRows();
    void DeleteColumn(std::size_t column);
    bool CutAtFirstEmptyRow();

private:
    // Shows grid rows 1 to count (model rows 0 to count - 1), adding or removing rows at the
    // end as the view needs.
    void ShowRows(std::size_t count);

    ProductGrid grid_;
    std::size_t shown_ = 1; // model rows shown
};

} // namespace search
