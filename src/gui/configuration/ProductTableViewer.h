#pragma once

#include "language/MessageTables.h"
#include "search/ThrStringGrid.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace search {
class ProductGridModel;
} // namespace search

// The product table viewer of the configuration window's settings tab: "Abrir Arquivo"
// loads the table file into the grid StringGrid1 through the worker ThrStringGrid while
// ProgressBar1 advances, "Cancela" (or Esc) stops the load keeping the rows filled so far,
// and the grid's pop-up menu pmGrid deletes the current column or saves the grid as a
// ";"-separated file. The grid is a QTableView over a compact model, so a table of a
// million lines fits; the header row of the grid is the view's horizontal header. The
// worker reads the file; this window only takes in the rows it shows. A table past the
// limits of search::TableFile is refused with a message naming the file and the limit.
// At most one load runs: "Abrir Arquivo" during a load cancels it first.
class ProductTableViewer : public QWidget, private search::ThrStringGrid::Target {
    Q_OBJECT
public:
    // texts: the message tables in force (kept by reference, read at each question).
    explicit ProductTableViewer(const MessageTables& texts, QWidget* parent = nullptr);
    ~ProductTableViewer() override;

    // The frame's Open file (sbOpenFile): shows the open-file dialog and returns the product
    // table path held afterwards (unchanged or empty when the user cancels). Run by "Abrir
    // Arquivo" when there is no file at the held path.
    void SetOpenFile(std::function<QString()> openFile) { openFile_ = std::move(openFile); }

    // Lines handed to the grid per hand-over of the worker (1 = one per line).
    void SetBatchSize(std::size_t lines) { batchSize_ = lines; }

    const QString& TablePath() const { return tablePath_; }
    const search::ProductGridModel& model() const { return *model_; }
    bool Loading() const { return worker_ != nullptr; }

    // Steps of "Salvar Arquivo" after the save dialog: the replace question, then the file.
    void SaveTo(const QString& path);

public slots:
    // The product table path held by the settings tab (the open-file dialog's file name).
    void SetTablePath(const QString& path) { tablePath_ = path; }

    void btnAbrirArquivoClick();
    void btnCancelaLoadClick();
    void Excluir1Click();
    void SalvarArquivo1Click();
    void Timer1Timer();

private:
    void SetProgressMaximum(std::size_t lines) override;
    void SetGridSize(std::size_t columns, std::size_t rows) override;
    void PutRows(const search::RowBatch& rows) override;
    void SetCurrentRow(std::size_t row) override;
    void LoadEnded() override;
    void LoadRefused(const search::TableFile::Count& count) override;
    // The progress bar empty: an empty range would be drawn as a busy bar for ever.
    void EmptyProgress();

    void SetColumnWidths();
    void EndLoad();

    const MessageTables& texts_;
    QString tablePath_;
    std::function<QString()> openFile_;
    std::size_t batchSize_ = 1001;

    search::ProductGridModel* model_;
    QPushButton* btnAbrirArquivo;
    QPushButton* btnCancelaLoad;
    QTableView* StringGrid1;
    QProgressBar* ProgressBar1;
    QMenu* pmGrid;
    QAction* Excluir1;
    QAction* SalvarArquivo1;
    QFileDialog* SaveDialog1;
    QTimer* Timer1;

    std::unique_ptr<search::ThrStringGrid> worker_;
};
