#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QMenu;

// The screen editor's two file lists of the folder "Telas": the background pictures
// (flbArquivoBMP, one chosen at a time) and the screen files (flbArquivoCFG, several can be
// marked; the chosen one is the current item), each under its heading, with the pop-up menu
// pmExcluir fitted to the list under the mouse. A file is chosen however the current item
// changes (a click, the arrow keys, typing a name), and a click on the chosen file chooses it
// again; the program's own choices (ChooseNone, ChooseBmp, Read) signal nothing.
class ScreenFileLists : public QWidget {
    Q_OBJECT
public:
    // screenFolder: a local path ending with "/".
    ScreenFileLists(std::string screenFolder, QWidget* parent);

    // Reads a list again; its chosen file stays chosen while it is still there.
    void ReadCfg();
    void ReadBmp();
    // No item chosen in either list.
    void ChooseNone();
    // In the .bmp list, the item named name without regard to letter case; none when there
    // is no such item.
    void ChooseBmp(const QString& name);

    // Full local paths of the chosen files, empty when none is chosen.
    std::string ChosenCfgPath() const;
    std::string ChosenBmpPath() const;
    // The names of the chosen .cfg file and of the marked ones (the chosen one when none is
    // marked); empty when none is chosen.
    QString ChosenCfgName() const;
    QString ChosenBmpName() const;
    std::vector<std::string> MarkedCfgNames() const;
    int CfgCount() const;

    // Fits the pop-up menu to list: the .cfg items over the .cfg list, the .bmp item over the
    // .bmp list.
    void FitMenu(QListWidget* list);

signals:
    void CfgChosen();
    void BmpChosen();
    // The Delete key released in a list, or the menu's items.
    void DeleteCfg();
    void DeleteBmp();
    void WriteDefaultScreens();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Read(QListWidget* list, const char* extension);

    std::string screenFolder_;
    int pressedOnRow_ = -1; // the list's current row when the mouse was last pressed on it
    QListWidget* flbArquivoBMP;
    QListWidget* flbArquivoCFG;
    QMenu* pmExcluir;
    QAction* ExcluirArquivoCFG1;
    QAction* CriarCFGpadro1;
    QAction* ExcluirArquivoBMP1;
};
