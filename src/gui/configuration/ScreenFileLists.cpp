/*
 * Shows two file lists side by side and turns what a person does in them into signals, leaving the
 * opening, writing and deleting of files to whoever listens. Read fills a list from the folder,
 * and the choice is then asked for by name or path. A mouse press passes eventFilter before the
 * list handles it, and pressedOnRow_, shared by both lists, carries the row from there to the
 * itemClicked handlers. Choices made by code block the list's signals.
 */
#include "gui/configuration/ScreenFileLists.h"

#include "screens/EditorFiles.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace {

// The lists stand beside each other under the preview.
constexpr int ListWidth = 212;
constexpr int ListHeight = 150;

QLabel* Heading(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    // A heading wraps within its list's width in every language.
    label->setWordWrap(true);
    label->setFixedWidth(ListWidth);
    return label;
}

// Folder and name are joined as they are, so the folder must bring its closing slash: "Telas/" and
// "a.cfg" give "Telas/a.cfg". The current item decides, not the marks, so this is one path even
// with several files marked.
std::string ChosenPath(const std::string& folder, const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item == nullptr ? std::string() : folder + item->text().toStdString();
}

} // namespace

ScreenFileLists::ScreenFileLists(std::string screenFolder, QWidget* parent)
    : QWidget(parent), screenFolder_(std::move(screenFolder)), flbArquivoBMP(new QListWidget(this)),
      flbArquivoCFG(new QListWidget(this)), pmExcluir(new QMenu(this)) {
    setObjectName(QStringLiteral("pnFiles"));
    flbArquivoBMP->setObjectName(QStringLiteral("flbArquivoBMP"));
    flbArquivoBMP->setSelectionMode(QAbstractItemView::SingleSelection);
    flbArquivoCFG->setObjectName(QStringLiteral("flbArquivoCFG"));
    flbArquivoCFG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Heading(this, "lbArquivoBMP", "Plano de Fundo - Arquivo (.bmp)"), 0, 0,
                    Qt::AlignBottom);
    grid->addWidget(Heading(this, "lbArquivoCFG", "Configuração das  Telas  - Arquivo (.cfg)"), 0,
                    1, Qt::AlignBottom);
    grid->addWidget(flbArquivoBMP, 1, 0);
    grid->addWidget(flbArquivoCFG, 1, 1);

    connect(flbArquivoBMP, &QListWidget::currentRowChanged, this, &ScreenFileLists::BmpChosen);
    connect(flbArquivoCFG, &QListWidget::currentRowChanged, this, &ScreenFileLists::CfgChosen);
    // A click on another row has already signalled through currentRowChanged, so this handler
    // signals only for a row that was current before the press. With row 2 current, a click on row
    // 5 records 2 and signals once, by the change; the next click on row 5 records 5 and signals
    // here.
    connect(flbArquivoBMP, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (flbArquivoBMP->row(item) == pressedOnRow_) {
            emit BmpChosen();
        }
    });
    connect(flbArquivoCFG, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (flbArquivoCFG->row(item) == pressedOnRow_) {
            emit CfgChosen();
        }
    });

    pmExcluir->setObjectName(QStringLiteral("pmExcluir"));
    ExcluirArquivoCFG1 = pmExcluir->addAction(QStringLiteral("Excluir Arquivo CFG"));
    ExcluirArquivoCFG1->setObjectName(QStringLiteral("ExcluirArquivoCFG1"));
    CriarCFGpadro1 = pmExcluir->addAction(QString::fromUtf8("Criar CFG padrão"));
    CriarCFGpadro1->setObjectName(QStringLiteral("CriarCFGpadro1"));
    ExcluirArquivoBMP1 = pmExcluir->addAction(QStringLiteral("Excluir Arquivo BMP"));
    ExcluirArquivoBMP1->setObjectName(QStringLiteral("ExcluirArquivoBMP1"));
    // Menu items are passed on as this widget's own signals, so a deletion reaches the same
    // listeners from the menu as from the Delete key.
    connect(ExcluirArquivoCFG1, &QAction::triggered, this, &ScreenFileLists::DeleteCfg);
    connect(CriarCFGpadro1, &QAction::triggered, this, &ScreenFileLists::WriteDefaultScreens);
    connect(ExcluirArquivoBMP1, &QAction::triggered, this, &ScreenFileLists::DeleteBmp);
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        list->setFixedSize(ListWidth, ListHeight);
        // An item view gets keys itself but mouse events through its viewport, so the filter sits
        // on both.
        list->installEventFilter(this);
        // Without tracking, mouse moves arrive only while a button is held, and the menu would not
        // follow the pointer.
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](QPoint at) {
            // Fitted again because the keyboard can open the menu with no mouse move before it.
            FitMenu(list);
            pmExcluir->popup(list->viewport()->mapToGlobal(at));
        });
    }
}

// The name is copied before clear deletes the items, then looked up among the new ones, letter
// case included. When the file is gone, no row is current and no signal tells of it. Marks on
// other files are lost with their items.
void ScreenFileLists::Read(QListWidget* list, const char* extension) {
    const QListWidgetItem* chosen = list->currentItem();
    const QString name = chosen == nullptr ? QString() : chosen->text();
    // blockSignals returns the former state, restored at the end, so a list that was already
    // blocked stays blocked.
    const bool blocked = list->blockSignals(true);
    list->clear();
    for (const std::string& file : screens::editor::ListScreenFiles(screenFolder_, extension)) {
        list->addItem(QString::fromStdString(file));
    }
    const QList<QListWidgetItem*> same = list->findItems(name, Qt::MatchExactly);
    list->setCurrentRow(name.isEmpty() || same.isEmpty() ? -1 : list->row(same.front()));
    list->blockSignals(blocked);
}

void ScreenFileLists::ReadCfg() {
    Read(flbArquivoCFG, ".cfg");
}

void ScreenFileLists::ReadBmp() {
    Read(flbArquivoBMP, ".bmp");
}

void ScreenFileLists::ChooseNone() {
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        const bool blocked = list->blockSignals(true);
        list->setCurrentRow(-1);
        // Marks are kept apart from the current item and MarkedCfgNames reads them first, so both
        // are cleared.
        list->clearSelection();
        list->blockSignals(blocked);
    }
}

void ScreenFileLists::ChooseBmp(const QString& name) {
    // MatchFixedString ignores letter case.
    const QList<QListWidgetItem*> match = flbArquivoBMP->findItems(name, Qt::MatchFixedString);
    const bool blocked = flbArquivoBMP->blockSignals(true);
    flbArquivoBMP->setCurrentRow(
        name.isEmpty() || match.isEmpty() ? -1 : flbArquivoBMP->row(match.front()));
    flbArquivoBMP->blockSignals(blocked);
}

std::string ScreenFileLists::ChosenCfgPath() const {
    return ChosenPath(screenFolder_, flbArquivoCFG);
}

std::string ScreenFileLists::ChosenBmpPath() const {
    return ChosenPath(screenFolder_, flbArquivoBMP);
}

QString ScreenFileLists::ChosenCfgName() const {
    const QListWidgetItem* item = flbArquivoCFG->currentItem();
    return item == nullptr ? QString() : item->text();
}

QString ScreenFileLists::ChosenBmpName() const {
    const QListWidgetItem* item = flbArquivoBMP->currentItem();
    return item == nullptr ? QString() : item->text();
}

std::vector<std::string> ScreenFileLists::MarkedCfgNames() const {
    std::vector<std::string> marked;
    for (const QListWidgetItem* item : flbArquivoCFG->selectedItems()) {
        marked.push_back(item->text().toStdString());
    }
    // Ctrl and a click can unmark the current item and leave no marks; the current item then
    // stands in for them.
    if (marked.empty() && flbArquivoCFG->currentItem() != nullptr) {
        marked.push_back(flbArquivoCFG->currentItem()->text().toStdString());
    }
    return marked;
}

int ScreenFileLists::CfgCount() const {
    return flbArquivoCFG->count();
}

void ScreenFileLists::FitMenu(QListWidget* list) {
    const bool cfg = list == flbArquivoCFG;
    ExcluirArquivoCFG1->setVisible(cfg);
    CriarCFGpadro1->setVisible(cfg);
    ExcluirArquivoBMP1->setVisible(!cfg);
}

// Mouse events are only watched and go on to the list; the release of Delete is consumed.
bool ScreenFileLists::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    for (QListWidget* list : {flbArquivoBMP, flbArquivoCFG}) {
        if (watched == list && type == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            list == flbArquivoCFG ? emit DeleteCfg() : emit DeleteBmp();
            return true;
        }
        if (watched == list->viewport() && type == QEvent::MouseMove) {
            FitMenu(list);
        }
        if (watched == list->viewport() && type == QEvent::MouseButtonPress) {
            // Before the press moves the current item: a click that does not change it
            // still chooses the file again.
            pressedOnRow_ = list->currentRow();
        }
    }
    return QWidget::eventFilter(watched, event);
}
