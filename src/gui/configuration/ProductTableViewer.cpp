/*
 * Loads a table file into a grid through a worker, and lets the user cancel the load, delete
 * columns and save the result. A load starts in btnAbrirArquivoClick, which clears the model and
 * creates the worker. The worker then calls back through the Target overrides to size the grid,
 * add rows, and report the end or a refusal. Those overrides never destroy the worker: Timer1
 * looks once a second whether it has finished and EndLoad then releases it. The progress bar is
 * shared by loading and saving.
 */
#include "gui/configuration/ProductTableViewer.h"

#include "language/LanguageValues.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "search/ProductGrid.h"
#include "search/ProductGridModel.h"
#include "search/TableFile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Members are initialised in the header's order, so pmGrid must stay declared above Excluir1 and
// SalvarArquivo1, which are made by calling it.
ProductTableViewer::ProductTableViewer(const MessageTables& texts, QWidget* parent)
    : QWidget(parent), texts_(texts), model_(new search::ProductGridModel(this)),
      btnAbrirArquivo(new QPushButton(QString::fromUtf8("Abrir Arquivo"), this)),
      btnCancelaLoad(new QPushButton(QString::fromUtf8("Cancela"), this)),
      StringGrid1(new QTableView(this)), ProgressBar1(new QProgressBar(this)),
      pmGrid(new QMenu(this)), Excluir1(pmGrid->addAction(QString::fromUtf8("Excluir Coluna"))),
      SalvarArquivo1(pmGrid->addAction(QString::fromUtf8("Salvar Arquivo"))),
      SaveDialog1(new QFileDialog(this)), Timer1(new QTimer(this)) {
    btnAbrirArquivo->setObjectName("btnAbrirArquivo");
    btnCancelaLoad->setObjectName("btnCancelaLoad");
    StringGrid1->setObjectName("StringGrid1");
    ProgressBar1->setObjectName("ProgressBar1");
    pmGrid->setObjectName("pmGrid");
    Excluir1->setObjectName("Excluir1");
    SalvarArquivo1->setObjectName("SalvarArquivo1");
    SaveDialog1->setObjectName("SaveDialog1");
    Timer1->setObjectName("Timer1");

    // Esc must be set after the caption, because setText on a button replaces its shortcut. While
    // the button is hidden the shortcut does nothing, so Esc cancels only during a load.
    btnCancelaLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    btnCancelaLoad->hide();

    StringGrid1->setModel(model_);
    StringGrid1->verticalHeader()->hide(); // no fixed column
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    SetColumnWidths();

    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);

    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "lista" is returned as "lista.csv".
    SaveDialog1->setDefaultSuffix("csv");
    SaveDialog1->setNameFilter("*.csv");
    // The replace question is ours; Qt's own dialogs are used so every platform asks alike.
    SaveDialog1->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);

    Timer1->setInterval(1000);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAbrirArquivo);
    buttons->addWidget(btnCancelaLoad);
    buttons->addWidget(ProgressBar1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(StringGrid1, 1);

    connect(btnAbrirArquivo, &QPushButton::clicked, this,
            &ProductTableViewer::btnAbrirArquivoClick);
    connect(btnCancelaLoad, &QPushButton::clicked, this, &ProductTableViewer::btnCancelaLoadClick);
    connect(Excluir1, &QAction::triggered, this, &ProductTableViewer::Excluir1Click);
    connect(SalvarArquivo1, &QAction::triggered, this, &ProductTableViewer::SalvarArquivo1Click);
    connect(Timer1, &QTimer::timeout, this, &ProductTableViewer::Timer1Timer);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(StringGrid1->viewport()->mapToGlobal(at)); });
}

ProductTableViewer::~ProductTableViewer() {
    // The worker hands over to this window; it must stop before the window goes.
    worker_.reset();
}

// Called again whenever the columns are reset, resized or deleted. Only the first three columns
// have a set width, and the count is checked because a deletion may leave fewer: with two columns
// left, only 100 and 206 are applied.
void ProductTableViewer::SetColumnWidths() {
    const int widths[] = {100, 206, 100};
    for (int c = 0; c < 3 && c < model_->columnCount(); ++c) {
        StringGrid1->setColumnWidth(c, widths[c]);
    }
}

void ProductTableViewer::btnAbrirArquivoClick() {
    if (worker_) {
        // One load at a time: the running one is cancelled and its worker ended, so none of
        // its hand-overs reaches the new grid.
        btnCancelaLoadClick();
        EndLoad();
    }
    // The open-file dialog is asked for only when the held path does not exist; otherwise the same
    // file is loaded again without a question.
    if (!QFileInfo::exists(tablePath_) && openFile_) {
        tablePath_ = openFile_();
    }
    // A cancelled dialog can leave the path empty or stale, and a folder is no table either. In
    // these cases the grid keeps its present content.
    if (!QFileInfo(tablePath_).isFile()) {
        return;
    }
    btnCancelaLoad->show();
    // A cancel turns saving off, so each new load has to turn it on again.
    SalvarArquivo1->setEnabled(true);
    model_->Reset();
    SetColumnWidths();
    // The worker reads the file, counts its lines and gives the progress its maximum.
    EmptyProgress();
    // The cast to Target is made here because the base is private: make_unique could not do the
    // conversion itself.
    worker_ = std::make_unique<search::ThrStringGrid>(
        QFile::encodeName(tablePath_).toStdString(),
        static_cast<search::ThrStringGrid::Target&>(*this), batchSize_);
    Timer1->start();
}

// Only asks the worker to stop. The object stays in worker_, so Loading() remains true until
// Timer1 or a new load calls EndLoad.
void ProductTableViewer::btnCancelaLoadClick() {
    if (worker_) {
        worker_->Stop();
    }
    btnCancelaLoad->hide();
    SalvarArquivo1->setEnabled(false);
    ProgressBar1->setValue(0);
    // The grid was sized for the whole table beforehand, so the rows not yet filled are cut off
    // here.
    model_->CutAtFirstEmptyRow();
}

void ProductTableViewer::Timer1Timer() {
    if (worker_ && !worker_->Finished()) {
        return;
    }
    EndLoad();
}

// Also works with no worker held, as resetting an empty pointer does nothing.
void ProductTableViewer::EndLoad() {
    Timer1->stop();
    btnCancelaLoad->hide();
    worker_.reset(); // waits for the thread, which has ended or ends at once
}

void ProductTableViewer::EmptyProgress() {
    // With a minimum of 0 and a maximum of 1, the value 0 draws an empty bar.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
}

void ProductTableViewer::Excluir1Click() {
    const QModelIndex current = StringGrid1->currentIndex();
    // With no current cell the first column is the one deleted.
    model_->DeleteColumn(current.isValid() ? static_cast<std::size_t>(current.column()) : 0);
    SetColumnWidths();
}

void ProductTableViewer::SalvarArquivo1Click() {
    SaveDialog1->setDirectory(QString::fromStdString(platform::ProgramFolder()));
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) {
        return;
    }
    SaveTo(SaveDialog1->selectedFiles().constFirst());
}

void ProductTableViewer::SaveTo(const QString& path) {
    if (QFileInfo::exists(path)) {
        QMessageBox box(QMessageBox::Question, win1252::toUnicode(texts_.MessageBoxCaption[0]),
                        win1252::toUnicode(texts_.MessageBoxText[6]),
                        QMessageBox::Yes | QMessageBox::No, this);
        // Closing the question with Esc counts as No, so the existing file is replaced only on an
        // explicit Yes.
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
    }
    const search::ProductGrid& grid = model_->grid();
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(static_cast<int>(grid.rowCount()));
    // The whole file is built in memory before the target is written. The callback moves the bar
    // by one each time, against a maximum of the grid's row count.
    const std::string bytes =
        search::SavedBytes(grid, [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    search::WriteFileBytes(QFile::encodeName(path).toStdString(), bytes);
    ProgressBar1->setValue(0);
}

void ProductTableViewer::SetProgressMaximum(std::size_t lines) {
    if (lines == 0) {
        EmptyProgress(); // nothing to load
        return;
    }
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(static_cast<int>(lines));
}

// The widths are set after the new size, since they can be applied only to columns the model
// already has.
void ProductTableViewer::SetGridSize(std::size_t columns, std::size_t rows) {
    model_->SetSize(columns, rows);
    SetColumnWidths();
}

void ProductTableViewer::PutRows(const search::RowBatch& rows) {
    model_->PutRows(rows);
    // The bar counts rows, not batches. For a maximum of 2500 and batches of 1001, 1001 and 498 it
    // reads 1001, 2002 and 2500.
    ProgressBar1->setValue(ProgressBar1->value() + static_cast<int>(rows.size()));
}

// The message text is completed before returning and copied into the delayed call, because count
// is only a reference. The worker is still held here and is released later by Timer1.
void ProductTableViewer::LoadRefused(const search::TableFile::Count& count) {
    btnCancelaLoad->hide();
    EmptyProgress();
    const std::string path = win1252::fromUnicode(tablePath_);
    std::string text;
    switch (count.refusal) {
    case search::TableFile::Refusal::TooManyLines:
        text = language::FillPlaceholder(texts_.MessageBoxText[message::TableTooManyLines], "%s",
                                         path);
        // Each call takes the text the previous one returned, so the path is already in place when
        // the limit is filled in.
        text = language::FillPlaceholder(text, "%d", std::to_string(search::TableFile::MaxLines));
        break;
    case search::TableFile::Refusal::TooLarge:
        text = language::FillPlaceholder(texts_.MessageBoxText[message::TableTooLarge], "%s", path);
        text = language::FillPlaceholder(text, "%d", std::to_string(search::TableFile::MaxBytes));
        break;
    default:
        // The problem text arrives in the system's local encoding and is converted to
        // Windows-1252, the encoding in which the message is put together.
        text = language::FillPlaceholder(
            texts_.MessageBoxText[message::TableUnreadable], "%s",
            win1252::fromUnicode(QString::fromLocal8Bit(count.problem.c_str())));
        break;
    }
    // Shown once the worker has gone on: a dialog here would hold it in its hand-over.
    QTimer::singleShot(0, this, [this, text] {
        QMessageBox box(QMessageBox::Warning,
                        win1252::toUnicode(texts_.MessageBoxCaption[message::NoticeCaption]),
                        win1252::toUnicode(text), QMessageBox::Ok, this);
        box.exec();
    });
}

void ProductTableViewer::SetCurrentRow(std::size_t row) {
    // Grid row `row` is model row row - 1: the grid's header row is the view's header.
    const int column = std::max(StringGrid1->currentIndex().column(), 0);
    // Row 1 becomes model row 0. With no current cell column() is -1, which the maximum above
    // turns into column 0.
    const QModelIndex index = model_->index(static_cast<int>(row) - 1, column);
    StringGrid1->setCurrentIndex(index);
    StringGrid1->scrollTo(index);
}

// Shows the complete table, empties the bar and puts the cursor on the first data row. The cancel
// button goes away at the next tick of Timer1.
void ProductTableViewer::LoadEnded() {
    model_->ShowAllRows();
    ProgressBar1->setValue(0);
    SetCurrentRow(1);
}
