/*
 * Builds the settings tab and carries its values both ways between the boxes and SettingsFields.
 * LoadSettings fills the boxes and keeps a snapshot in shown_, which Changed compares with a fresh
 * reading by fields. SaveSettings reads the boxes, has defaults filled in and shows the result
 * again; RefusedValue checks such a reading and leads the person to the box at fault. The index of
 * cbSistemaPSQ ties the parts together: it is the search system, and through settings::SubPageOf
 * it picks the sub-page.
 */
#include "gui/configuration/SettingsTab.h"

#include "gui/WidgetText.h"
#include "gui/configuration/ConsolePage.h"
#include "gui/configuration/DatabasePage.h"
#include "gui/configuration/QueryLogPage.h"
#include "gui/configuration/ServiceFieldChecks.h"
#include "gui/configuration/TypedLength.h"
#include "gui/configuration/WeighedPage.h"
#include "platform/Win1252.h"
#include "settings/SearchSystem.h"
#include "settings/SettingsTabRules.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using gui::design;
using gui::text;

// A port runs to 65535: five digits (a box of four would cut 47011 to 4701).
constexpr int PortDigits = 5;

// The object name is a lookup key: RefusedValue and focusField find boxes by it, so a renamed box
// must be renamed where those names come from too.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = named<QLabel>(parent, name);
    l->setText(design(text));
    return l;
}

// maxLength limits what a person types; a loaded value stays whole (TypedLength).
QLineEdit* edit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = named<QLineEdit>(parent, name);
    if (maxLength > 0) {
        TypedLength::limit(*e, maxLength);
    }
    return e;
}

// SettingsFields holds Windows-1252 text and the box Unicode; without the conversion accented
// letters would be garbled.
void setBox(QLineEdit* box, const std::string& value) {
    box->setText(win1252::toUnicode(value));
}

// A label above its field: long captions of every language fit without clipping.
void addField(QFormLayout* form, QLabel* caption, QWidget* field) {
    form->addRow(caption);
    form->addRow(field);
}

QFormLayout* pageLayout(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setContentsMargins(8, 8, 8, 8);
    form->setVerticalSpacing(2);
    return form;
}

} // namespace

// The order of building counts: PageControl2 exists before buildSubPages fills it, and the
// snapshot comes last because fields reads the boxes of all the pages.
SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet1"));
    // The open-file dialog is a component of the window, so that applying a language sets
    // its file-type filter; until then it has the Portuguese one.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilter(QStringLiteral("Arquivo Texto (*.txt *.csv *.dat)"));
    ChooseTableFile = [this](const QString& startFolder) {
        OpenDialog1->setDirectory(startFolder);
        if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
            return QString();
        }
        return OpenDialog1->selectedFiles().constFirst();
    };

    // The settings column: the search system and the terminals' keys on the first page,
    // the query log, the web console and the weighed labels on a page each; one Save for all.
    auto* settingsColumn = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(settingsColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    PageControl3 = named<QTabWidget>(settingsColumn, "PageControl3");
    tsGeral = named<QWidget>(PageControl3, "tsGeral");
    auto* column = new QVBoxLayout(tsGeral);
    column->setContentsMargins(6, 6, 6, 6);

    auto* system = new QFormLayout;
    system->setRowWrapPolicy(QFormLayout::WrapAllRows);
    system->setVerticalSpacing(2);
    // These widgets start as children of the tab, but joining the layout of tsGeral moves them
    // under tsGeral. RefusedValue relies on that when it asks which page is the ancestor of a box.
    lbSistemaPsq = label(this, "lbSistemaPsq", "Sistema de pesquisa");
    cbSistemaPSQ = named<QComboBox>(this, "cbSistemaPSQ");
    // An item's position is its value: fields stores the index and LoadSettings compares it with
    // settings::TipoOf. The order must agree with that and with the array in LanguageApplied.
    cbSistemaPSQ->addItems(
        {design("Texto"), design("Rede"), design("HTML"), design("Banco de dados")});
    addField(system, lbSistemaPsq, cbSistemaPSQ);
    column->addLayout(system);

    PageControl2 = named<QTabWidget>(this, "PageControl2");
    buildSubPages();
    column->addWidget(PageControl2);

    auto* general = new QFormLayout;
    // A caption too long for the column (some languages) goes above its box.
    general->setRowWrapPolicy(QFormLayout::WrapLongRows);
    general->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    general->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbPorta = label(this, "lbPorta", "Porta");
    edPorta = edit(this, "edPorta", PortDigits);
    edPorta->setToolTip(design("Porta de comunica\xe7\xe3o com os terminais."));
    lbTempoConsulta = label(this, "lbTempoConsulta", "Tempo exibi\xe7\xe3o da consulta");
    edTempoConsulta = edit(this, "edTempoConsulta", 2);
    lbTempoStandby = label(this, "lbTempoStandby", "Tempo mensagem Standby");
    edTempoStandBy = edit(this, "edTempoStandBy", 2);
    lbNumChar = label(this, "lbNumChar", "Numero de caracteres por linha");
    edQtdeChar = edit(this, "edQtdeChar", 2);
    lbMoeda = label(this, "lbMoeda", "Moeda");
    edMoeda = edit(this, "edMoeda", 3);
    edMoeda->setToolTip(design("S\xedmbolo de moeda."));
    const std::pair<QLabel*, QLineEdit*> rows[] = {{lbPorta, edPorta},
                                                   {lbTempoConsulta, edTempoConsulta},
                                                   {lbTempoStandby, edTempoStandBy},
                                                   {lbNumChar, edQtdeChar},
                                                   {lbMoeda, edMoeda}};
    for (const auto& [caption, box] : rows) {
        // Room for six zeros and 12 pixels more: with a zero 7 pixels wide, 7 * 6 + 12 gives 54,
        // so a port of five digits fits.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 12);
        general->addRow(caption, box);
    }
    column->addLayout(general);
    column->addStretch(1);

    tsRegistro = new QueryLogPage(PageControl3);
    tsConsole = new ConsolePage(PageControl3);
    tsBalanca = new WeighedPage(PageControl3);
    PageControl3->addTab(tsGeral, design("Geral"));
    PageControl3->addTab(tsRegistro, design("Registro"));
    PageControl3->addTab(tsConsole, design("Console"));
    // The literal is split because a hex escape takes in every hex digit after it: joined, the
    // letter a would become part of the escape \xe7.
    PageControl3->addTab(tsBalanca, design("Balan\xe7"
                                           "a"));
    columnLayout->addWidget(PageControl3, 1);
    buildRefusals();

    btmOK = named<QPushButton>(this, "btmOK");
    btmOK->setText(design("Salvar"));
    btmOK->setDefault(true);
    columnLayout->addWidget(btmOK, 0, Qt::AlignRight);
    // The window's default button: Enter anywhere on this tab saves.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Key_Return is the main key and Key_Enter the keypad's, so each needs a shortcut. The
        // context limits them to when the focus is within this tab, and click does nothing while
        // btmOK is disabled.
        auto* enter = new QShortcut(key, this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, btmOK, &QPushButton::click);
    }

    pnViewer = named<QWidget>(this, "pnViewer");
    pnViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pnViewer->setMinimumWidth(360);

    auto* layout = new QHBoxLayout(this);
    settingsColumn->setFixedWidth(300);
    layout->addWidget(settingsColumn);
    layout->addWidget(pnViewer, 1);

    connect(cbSistemaPSQ, &QComboBox::currentIndexChanged, this, &SettingsTab::cbSistemaPSQChange);
    // tableChosen is sent only from this button; SaveSettings calls sbOpenFileClick itself and
    // sends no such signal.
    connect(sbOpenFile, &QToolButton::clicked, this, [this] {
        if (sbOpenFileClick()) {
            emit tableChosen();
        }
    });
    connect(btmOK, &QPushButton::clicked, this, &SettingsTab::saveRequested);
    // The first item became current while the combo box was being filled, before its signal was
    // connected, so the sub-page is set by a direct call.
    cbSistemaPSQChange();
    shown_ = fields();
}

void SettingsTab::buildSubPages() {
    TabSheet4 = named<QWidget>(PageControl2, "TabSheet4");
    QFormLayout* text = pageLayout(TabSheet4);
    lbTabelaProduto = label(TabSheet4, "lbTabelaProduto", "Tabela de Produtos");
    auto* tableRow = new QHBoxLayout;
    edTabelaProduto = edit(TabSheet4, "edTabelaProduto");
    edTabelaProduto->setReadOnly(true);
    edTabelaProduto->setToolTip(design("Arquivo texto contendo  a tabela de produtos."));
    sbOpenFile = named<QToolButton>(TabSheet4, "sbOpenFile");
    sbOpenFile->setText(QStringLiteral("..."));
    tableRow->addWidget(edTabelaProduto, 1);
    tableRow->addWidget(sbOpenFile);
    text->addRow(lbTabelaProduto);
    text->addRow(tableRow);
    lbFormatacao = label(TabSheet4, "lbFormatacao", "Formata\xe7\xe3o do arquivo");
    cbTipoDoArquivo = named<QComboBox>(TabSheet4, "cbTipoDoArquivo");
    cbTipoDoArquivo->addItems(
        {design("Comando Separado Virgula"), design("Separado por Espa\xe7o")});
    // A combo box makes its first item current when it is filled; -1 undoes that, so no format
    // seems chosen before one is loaded.
    cbTipoDoArquivo->setCurrentIndex(-1);
    addField(text, lbFormatacao, cbTipoDoArquivo);

    TabSheet5 = named<QWidget>(PageControl2, "TabSheet5");
    QFormLayout* network = pageLayout(TabSheet5);
    lbPortaSck2 = label(TabSheet5, "lbPortaSck2", "Porta Socket Pesquisa");
    edPSQ_Externa = edit(TabSheet5, "edPSQ_Externa", PortDigits);
    addField(network, lbPortaSck2, edPSQ_Externa);
    lbPermitidos = label(TabSheet5, "lbPermitidos", "Endere\xe7os permitidos");
    edPermitidos = edit(TabSheet5, "edPermitidos");
    edPermitidos->setToolTip(design(
        "Endere\xe7os IP que podem conectar como programa de pesquisa, separados por v\xedrgula."));
    addField(network, lbPermitidos, edPermitidos);

    TabSheet6 = named<QWidget>(PageControl2, "TabSheet6");
    QFormLayout* web = pageLayout(TabSheet6);
    lbURL = label(TabSheet6, "lbURL", "URL");
    edURL = edit(TabSheet6, "edURL");
    addField(web, lbURL, edURL);
    lbArquivoHtml = label(TabSheet6, "lbArquivoHtml", "Arquivo HTML");
    edArquivoHtml = edit(TabSheet6, "edArquivoHtml");
    addField(web, lbArquivoHtml, edArquivoHtml);
    lbResource = label(TabSheet6, "lbResource", "Recur\xe7o Nome");
    edRecurso = edit(TabSheet6, "edRecurso");
    addField(web, lbResource, edRecurso);
    lbTempoLimite = label(TabSheet6, "lbTempoLimite", "Tempo limite (segundos)");
    edTempoLimite = edit(TabSheet6, "edTempoLimite", 3);
    addField(web, lbTempoLimite, edTempoLimite);

    TabSheet7 = new DatabasePage(PageControl2);

    // SaveSettings takes the index of the tab shown as the search system, so a tab inserted
    // between these would shift the stored values.
    PageControl2->addTab(TabSheet4, design("Texto"));
    PageControl2->addTab(TabSheet5, design("Rede"));
    PageControl2->addTab(TabSheet6, design("HTML"));
    PageControl2->addTab(TabSheet7, design("Banco de dados"));
}

void SettingsTab::buildRefusals() {
    // What a refused value must be, one caption per rule, in the order of servicechecks::Rule;
    // hidden labels, so that the language files translate them.
    const std::pair<const char*, const char*> rules[] = {
        {"lbRecusaPorta", "Uma porta \xe9 um n\xfamero de 1 a 65535."},
        {"lbRecusaPortaPadrao",
         "Uma porta \xe9 um n\xfamero de 1 a 65535 (vazio ou 0: a porta padr\xe3o, 5432)."},
        {"lbRecusaDias", "Os dias s\xe3o um n\xfamero inteiro maior que zero."},
        {"lbRecusaEnderecos",
         "Endere\xe7os IP separados por v\xedrgula; este n\xe3o \xe9 um endere\xe7o:"},
        {"lbRecusaPrefixos", "Os prefixos s\xe3o d\xedgitos separados por v\xedrgula, como 2 ou "
                             "20,21."},
        {"lbRecusaLayout",
         "O layout tem 13 letras, uma por d\xedgito da etiqueta: C c\xf3"
         "digo do item, P pre\xe7o "
         "e/ou W peso, X n\xe3o lido, os d\xedgitos do prefixo, e D (d\xedgito verificador) "
         "por \xfaltimo."},
    };
    for (const auto& [name, caption] : rules) {
        QLabel* rule = label(this, name, caption);
        // The labels are in no layout and would lie over the tab if shown. RefusedValue reads
        // their text only when it needs it, and so gets the language applied last.
        rule->hide();
        refusals_.push_back(rule);
    }
}

// Gives nullopt when nothing is refused, and also when no line edit here has the refused box's
// name. Otherwise it turns the page and moves the focus as well as returning the message. With
// 70000 in edPorta the rule is Port, index 0, so the text is that of lbRecusaPorta under the
// caption of lbPorta.
std::optional<SettingsTab::Refused> SettingsTab::RefusedValue() {
    const std::optional<servicechecks::Refusal> refused = servicechecks::FirstRefused(fields());
    if (!refused) {
        return std::nullopt;
    }
    auto* box = findChild<QLineEdit*>(QString::fromStdString(refused->box));
    if (box == nullptr) {
        return std::nullopt;
    }
    // The page of the box comes to the front with the box in focus and its text selected.
    for (int page = 0; page < PageControl3->count(); ++page) {
        // isAncestorOf sees through nested pages, so edPSQ_Externa, inside PageControl2, is found
        // under tsGeral.
        if (PageControl3->widget(page)->isAncestorOf(box)) {
            PageControl3->setCurrentIndex(page);
        }
    }
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    // The rule's number is the index into refusals_, so servicechecks::Rule and the table in
    // buildRefusals must change together.
    QString why = refusals_.at(static_cast<int>(refused->rule))->text();
    if (!refused->word.empty()) {
        why += QStringLiteral(" ") + win1252::toUnicode(refused->word);
    }
    // A box's caption is named after it, but for the external search program's port.
    const QString captionName = box == edPSQ_Externa
                                    ? QStringLiteral("lbPortaSck2")
                                    : QStringLiteral("lb") + box->objectName().mid(2);
    // The name comes from swapping the prefix: edConsolePorta gives lbConsolePorta. When no label
    // has that name, the message goes out without its heading.
    const auto* caption = qobject_cast<QLabel*>(findChild<QWidget*>(captionName));
    return Refused{
        (caption != nullptr ? caption->text() + QStringLiteral("\n\n") : QString()) + why, box};
}

// Starts from a default SettingsFields, and SaveSettings assigns the result over the caller's
// settings, so a field not filled in here ends up with its default.
SettingsFields SettingsTab::fields() const {
    SettingsFields f;
    f.edPorta = text(edPorta);
    f.cbSistemaPSQ = cbSistemaPSQ->currentIndex();
    f.cbTipoDoArquivo = cbTipoDoArquivo->currentIndex();
    f.TabelaPath = tabelaPath_;
    f.edTabelaProduto = text(edTabelaProduto);
    f.edPSQ_Externa = text(edPSQ_Externa);
    f.edPermitidos = text(edPermitidos);
    f.edURL = text(edURL);
    f.edArquivoHtml = text(edArquivoHtml);
    f.edRecurso = text(edRecurso);
    f.edTempoLimite = text(edTempoLimite);
    f.edTempoConsulta = text(edTempoConsulta);
    f.edTempoStandBy = text(edTempoStandBy);
    f.edQtdeChar = text(edQtdeChar);
    f.edMoeda = text(edMoeda);
    TabSheet7->putFields(f);
    tsRegistro->putFields(f);
    tsConsole->putFields(f);
    tsBalanca->putFields(f);
    return f;
}

// The path is kept in tabelaPath_ because the box shows a separate field, edTabelaProduto; a
// person sees the path as the tool tip. An empty path leaves the former tool tip in place.
void SettingsTab::showTable(const SettingsFields& f) {
    tabelaPath_ = f.TabelaPath;
    setBox(edTabelaProduto, f.edTabelaProduto);
    if (!f.TabelaPath.empty()) {
        edTabelaProduto->setToolTip(win1252::toUnicode(f.TabelaPath));
    }
    cbTipoDoArquivo->setCurrentIndex(f.cbTipoDoArquivo);
}

// Fills the boxes of all four search systems, where LoadSettings fills those of the chosen one. It
// leaves cbSistemaPSQ alone, so the choice and the sub-page stay.
void SettingsTab::showFields(const SettingsFields& f) {
    showTable(f);
    setBox(edPSQ_Externa, f.edPSQ_Externa);
    setBox(edPermitidos, f.edPermitidos);
    setBox(edURL, f.edURL);
    setBox(edArquivoHtml, f.edArquivoHtml);
    setBox(edRecurso, f.edRecurso);
    setBox(edTempoLimite, f.edTempoLimite);
    setBox(edPorta, f.edPorta);
    setBox(edTempoConsulta, f.edTempoConsulta);
    setBox(edTempoStandBy, f.edTempoStandBy);
    setBox(edQtdeChar, f.edQtdeChar);
    setBox(edMoeda, f.edMoeda);
    TabSheet7->showFields(f);
    showServiceFields(f);
}

void SettingsTab::showServiceFields(const SettingsFields& f) {
    tsRegistro->showFields(f);
    tsConsole->showFields(f);
    tsBalanca->showFields(f);
}

void SettingsTab::LoadSettings(const SettingsFields& f) {
    setBox(edPorta, f.edPorta);
    // An index past the list chooses nothing, which shows the web page.
    cbSistemaPSQ->setCurrentIndex(f.cbSistemaPSQ < cbSistemaPSQ->count() ? f.cbSistemaPSQ : -1);
    // setCurrentIndex signals only a change, so loading the system already chosen would not reach
    // this method by itself.
    cbSistemaPSQChange();
    // The boxes of the other systems keep what they showed before, and fields still reads them.
    switch (f.cbSistemaPSQ) {
    case settings::TipoOf(settings::SearchSystem::Table):
        showTable(f);
        break;
    case settings::TipoOf(settings::SearchSystem::Relay):
        setBox(edPSQ_Externa, f.edPSQ_Externa);
        setBox(edPermitidos, f.edPermitidos);
        break;
    case settings::TipoOf(settings::SearchSystem::Web):
        setBox(edURL, f.edURL);
        setBox(edArquivoHtml, f.edArquivoHtml);
        setBox(edRecurso, f.edRecurso);
        setBox(edTempoLimite, f.edTempoLimite);
        break;
    case settings::TipoOf(settings::SearchSystem::Database):
        TabSheet7->showFields(f);
        break;
    default:
        break;
    }
    setBox(edTempoConsulta, f.edTempoConsulta);
    setBox(edTempoStandBy, f.edTempoStandBy);
    setBox(edQtdeChar, f.edQtdeChar);
    setBox(edMoeda, f.edMoeda);
    showServiceFields(f);
    // Taken from the boxes and not from f, so boxes left unfilled above do not count as edits.
    shown_ = fields();
}

// With the table search and no table named, the file dialog comes first; cancelling it does not
// stop the save. The boxes are read after it so that a newly chosen table is included. shown_ is
// not renewed here, so Changed goes on comparing with the last load.
void SettingsTab::SaveSettings(SettingsFields& settings) {
    const int page = ShownSubPage();
    if (page == settings::TipoOf(settings::SearchSystem::Table) && text(edTabelaProduto).empty()) {
        sbOpenFileClick();
    }
    settings = fields();
    // The parameter settings hides the namespace as a plain name, but before :: the lookup passes
    // over variables, so both can be used. The result names the box to focus, or is empty for
    // none.
    const std::string focus = settings::FillSearchDefaults(page, settings);
    showFields(settings);
    if (!focus.empty()) {
        focusField(focus);
    }
    // The search system in memory is the sub-page shown.
    settings.cbSistemaPSQ = page;
}

// Compares values, not keystrokes: text typed and then taken back counts as unchanged.
bool SettingsTab::Changed() const {
    return fields() != shown_;
}

QString SettingsTab::portText() const {
    return edPorta->text();
}

void SettingsTab::LanguageApplied() {
    static const char* const systems[] = {"Texto", "Rede", "HTML", "Banco de dados"};
    for (int i = 0; i < cbSistemaPSQ->count(); ++i) {
        // Only captions left empty after a language was applied are filled in; a translated one
        // stays. The array has four entries, so the combo box must not have more items.
        if (cbSistemaPSQ->itemText(i).isEmpty()) {
            cbSistemaPSQ->setItemText(i, design(systems[i]));
        }
    }
}

int SettingsTab::ShownSubPage() const {
    return PageControl2->currentIndex();
}

// Hiding the current tab makes the tab widget move to another, so the wanted page is made current
// after the loop. For page 2 of the four, tabs 0, 1 and 3 are hidden. ShownSubPage later hands
// this index to SaveSettings.
void SettingsTab::cbSistemaPSQChange() {
    const int page = settings::SubPageOf(cbSistemaPSQ->currentIndex());
    for (int i = 0; i < PageControl2->count(); ++i) {
        PageControl2->setTabVisible(i, i == page);
    }
    PageControl2->setCurrentIndex(page);
}

// True only when a table was taken over. A path that Windows-1252 cannot spell could not be stored
// in the settings, so it changes nothing and is reported through TableNameRefused when that is
// set.
bool SettingsTab::sbOpenFileClick() {
    const QString chosen = ChooseTableFile(ProgramFolder);
    if (chosen.isEmpty()) {
        return false;
    }
    if (!win1252::canSpell(chosen)) {
        if (TableNameRefused) {
            TableNameRefused(chosen);
        }
        return false;
    }
    // Starts from the boxes as they stand, so unsaved typing is kept. Of what ChooseTable changes,
    // only the table's fields, edURL and edPSQ_Externa are shown afterwards; a change to another
    // field would have to be shown here too.
    SettingsFields f = fields();
    settings::ChooseTable(f, win1252::fromUnicode(chosen));
    showTable(f);
    setBox(edURL, f.edURL);
    setBox(edPSQ_Externa, f.edPSQ_Externa);
    return true;
}

// A name that matches no widget is passed over, and the focus stays where it is.
void SettingsTab::focusField(const std::string& objectName) {
    if (auto* field = findChild<QWidget*>(QString::fromStdString(objectName))) {
        field->setFocus(Qt::OtherFocusReason);
    }
}
