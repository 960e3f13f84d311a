#pragma once

#include "settings/Settings.h"

#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The settings tab "Configuração" of the configuration window (page TabSheet1): the search
// system with a sub-page per system, the terminal port, the display times, the currency,
// the save button, and an empty area pnViewer for the product table viewer. It shows and
// edits a SettingsFields record; the rules live in settings/SettingsTabRules.h.
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);

    // The field texts as shown, with the held product table path.
    SettingsFields fields() const;
    // Shows every field of f (after a save, which may have filled defaults).
    void showFields(const SettingsFields& f);
    // Fills the window as LoadSettings does: the sub-page fields of the stored search
    // system only; the fields of the other systems keep what they show.
    void loadFields(const SettingsFields& f);

    // The sub-page shown: 0 "Texto", 1 "Rede", 2 "HTML".
    int ShownSubPage() const;
    // Only the chosen system's sub-page keeps its tab, and it is shown.
    void cbSistemaPSQChange();
    // The open-file command: false when the user cancelled (nothing changes).
    bool sbOpenFileClick();
    // Gives the focus to the named field of this tab.
    void focusField(const std::string& objectName);

    // Where the open-file dialog starts (the program's folder).
    QString ProgramFolder;
    // Asks for the product table file; an empty result means cancelled. A file dialog by
    // default; tests replace it.
    std::function<QString(const QString& startFolder)> ChooseTableFile;
    // A chosen table whose name Windows-1252 cannot spell is refused (the settings file
    // would hold "?" for its letters, and the search would not find it); this tells the user.
    std::function<void(const QString& path)> TableNameRefused;

    QLabel* lbSistemaPsq;
    QComboBox* cbSistemaPSQ;
    QTabWidget* PageControl2;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    QLabel* lbTabelaProduto;
    QLineEdit* edTabelaProduto;
    QToolButton* sbOpenFile;
    QLabel* lbFormatacao;
    QComboBox* cbTipoDoArquivo;
    QLabel* lbPortaSck2;
    QLineEdit* edPSQ_Externa;
    QLabel* lbPermitidos;
    QLineEdit* edPermitidos;
    QLabel* lbURL;
    QLineEdit* edURL;
    QLabel* lbArquivoHtml;
    QLineEdit* edArquivoHtml;
    QLabel* lbResource;
    QLineEdit* edRecurso;
    QLabel* lbTempoLimite;
    QLineEdit* edTempoLimite;
    QLabel* lbPorta;
    QLineEdit* edPorta;
    QLabel* lbTempoConsulta;
    QLineEdit* edTempoConsulta;
    QLabel* lbTempoStandby;
    QLineEdit* edTempoStandBy;
    QLabel* lbNumChar;
    QLineEdit* edQtdeChar;
    QLabel* lbMoeda;
    QLineEdit* edMoeda;
    QPushButton* btmOK;
    // Placeholder of the product table viewer.
    QWidget* pnViewer;

private:
    void buildSubPages();
    void showTable(const SettingsFields& f);

    // The held full path of the product table; the box shows only its name.
    std::string tabelaPath_;
};
