#pragma once

#include "gui/configuration/ConfigurationPage.h"
#include "settings/Settings.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class ConsolePage;
class DatabasePage;
class QueryLogPage;
class WeighedPage;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The settings tab "Configuração" of the configuration window (page TabSheet1): on its first
// page the search system with a sub-page per system, the terminal port, the display times,
// the currency; a page each for the query log, the web console and the weighed labels; the
// save button, and an empty area pnViewer for the product table viewer. It shows and
// edits a SettingsFields record; the rules live in settings/SettingsTabRules.h. Its widgets
// are its own; the window reaches it through its page contract and the few calls below.
class SettingsTab : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);

    // The page contract. LoadSettings fills the tab as LoadSettings of the configuration
    // file does: the sub-page fields of the stored search system only; the fields of the
    // other systems keep what they show. SaveSettings runs the first steps of the window's
    // Save (the shown system's empty fields take their defaults and the last one filled
    // takes the focus; an empty table runs the chooser) and gives every field, with the
    // search system of the sub-page shown.
    void LoadSettings(const SettingsFields& stored) override;
    void SaveSettings(SettingsFields& settings) override;
    bool Changed() const override;

    // The first value shown on the query log, web console or weighed labels page that the
    // service would refuse: its page comes to the front with the box in focus, and the text
    // says which box and what it must hold. nullopt when every value serves.
    struct Refused {
        QString text;
        QLineEdit* box;
    };
    std::optional<Refused> RefusedValue();
    // The field texts as shown, with the held product table path.
    SettingsFields fields() const;
    // The sub-page shown: 0 "Texto", 1 "Rede", 2 "HTML", 3 "Banco de dados".
    int ShownSubPage() const;
    // The open-file command: false when the user cancelled (nothing changes).
    bool sbOpenFileClick();
    // The held full path of the product table (Windows-1252).
    const std::string& tablePath() const { return tabelaPath_; }
    // The text of the terminal port box.
    QString portText() const;
    // After a language was applied: a system that an older language file does not list
    // keeps its own name instead of an empty item.
    void LanguageApplied();
    // The area that the product table viewer fills.
    QWidget* viewerArea() const { return pnViewer; }

    // Where the open-file dialog starts (the program's folder).
    QString ProgramFolder;
    // Asks for the product table file; an empty result means cancelled. The tab's open-file
    // dialog OpenDialog1 by default (its file-type filter follows the language); tests
    // replace it.
    std::function<QString(const QString& startFolder)> ChooseTableFile;
    // A chosen table whose name Windows-1252 cannot spell is refused (the settings file
    // would hold "?" for its letters, and the search would not find it); this tells the user.
    std::function<void(const QString& path)> TableNameRefused;

signals:
    // The user chose a product table with the open-file command.
    void tableChosen();
    // The save button was pressed (or Enter on the tab).
    void saveRequested();

private:
    void buildSubPages();
    void buildRefusals();
    void showFields(const SettingsFields& f);
    void showServiceFields(const SettingsFields& f);
    void showTable(const SettingsFields& f);
    // Only the chosen system's sub-page keeps its tab, and it is shown.
    void cbSistemaPSQChange();
    void focusField(const std::string& objectName);

    // The held full path of the product table; the box shows only its name.
    std::string tabelaPath_;
    // What the last load or save left in the fields.
    SettingsFields shown_;

    QTabWidget* PageControl3;
    QWidget* tsGeral;
    QueryLogPage* tsRegistro;
    ConsolePage* tsConsole;
    WeighedPage* tsBalanca;
    // The captions of the rules a refused value breaks, in the order of their rules.
    QList<QLabel*> refusals_;
    QLabel* lbSistemaPsq;
    QComboBox* cbSistemaPSQ;
    QTabWidget* PageControl2;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    DatabasePage* TabSheet7;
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
    QFileDialog* OpenDialog1;
};
