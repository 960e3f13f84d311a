/*
 * Edits the database settings and tries them out with a single lookup. showFields and putFields
 * move values between the boxes and SettingsFields, with the password held aside in storedSenha_.
 * A test goes from btBancoTestarClick through testSettings, which turns the boxes into a Settings,
 * to lookup, which starts the search, and ends in showAnswer when the reply comes. The button is
 * disabled over that whole path, and testError_ carries an error line from the search's log to
 * showAnswer.
 */
#include "gui/configuration/DatabasePage.h"

#include "gui/WidgetText.h"
#include "gui/configuration/TypedLength.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "search/DatabaseSearch.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using gui::design;
using gui::text;

// The parent owns the widget, so the page's raw pointers need no delete.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void setBox(QLineEdit* box, const std::string& value) {
    box->setText(win1252::toUnicode(value));
}

// Gives the fallback for text that does not parse as an integer, an empty box included.
int integerOr(const std::string& text, int fallback) {
    return parseProfileInteger(text).value_or(fallback);
}

} // namespace

DatabasePage::DatabasePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet7"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->setVerticalSpacing(2);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Adds one caption and box to the form and stores both in the members passed by reference. A
    // limit of 0 leaves the length of typed text open. The calls below run in the order the rows
    // appear in.
    auto row = [this, form](QLabel*& caption, const char* labelName, const char* labelText,
                            QLineEdit*& box, const char* boxName, int limit) {
        caption = named<QLabel>(this, labelName);
        caption->setText(design(labelText));
        box = named<QLineEdit>(this, boxName);
        if (limit > 0) {
            TypedLength::limit(*box, limit);
        }
        form->addRow(caption, box);
    };
    row(lbBancoDriver, "lbBancoDriver", "Driver", edBancoDriver, "edBancoDriver", 0);
    edBancoDriver->setToolTip(design("QSQLITE, QPSQL, QMYSQL, QODBC, QIBASE"));
    row(lbBancoServidor, "lbBancoServidor", "Servidor", edBancoServidor, "edBancoServidor", 0);
    row(lbBancoPorta, "lbBancoPorta", "Porta", edBancoPorta, "edBancoPorta", 5);
    row(lbBancoBase, "lbBancoBase", "Base de dados", edBancoBase, "edBancoBase", 0);
    row(lbBancoUsuario, "lbBancoUsuario", "Usu\xe1rio", edBancoUsuario, "edBancoUsuario", 0);
    row(lbBancoSenha, "lbBancoSenha", "Senha", edBancoSenha, "edBancoSenha", 0);
    edBancoSenha->setEchoMode(QLineEdit::Password);
    edBancoSenha->setToolTip(design("Vazio: a senha gravada \xe9 mantida."));
    row(lbBancoConsulta, "lbBancoConsulta", "Consulta (SQL)", edBancoConsulta, "edBancoConsulta",
        0);
    edBancoConsulta->setToolTip(design("SELECT descri\xe7\xe3o, pre\xe7o, observa\xe7\xe3o ... "
                                       "WHERE c\xf3"
                                       "digo = :codigo"));
    row(lbBancoTempoLimite, "lbBancoTempoLimite", "Tempo limite (segundos)", edBancoTempoLimite,
        "edBancoTempoLimite", 3);

    auto* test = new QHBoxLayout;
    edBancoCodigo = named<QLineEdit>(this, "edBancoCodigo");
    edBancoCodigo->setToolTip(design("C\xf3"
                                     "digo para testar a consulta"));
    TypedLength::limit(*edBancoCodigo, 14);
    btBancoTestar = named<QPushButton>(this, "btBancoTestar");
    btBancoTestar->setText(design("Testar"));
    test->addWidget(edBancoCodigo, 1);
    test->addWidget(btBancoTestar);
    form->addRow(test);
    lbBancoResultado = named<QLabel>(this, "lbBancoResultado");
    lbBancoResultado->setWordWrap(true);
    lbBancoResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(lbBancoResultado);
    lbBancoNaoEncontrado = named<QLabel>(this, "lbBancoNaoEncontrado");
    lbBancoNaoEncontrado->setText(design("C\xf3"
                                         "digo n\xe3o encontrado."));
    // This label is in no layout and stays hidden: it only holds the text that showAnswer copies,
    // so a translation set on it appears in the next result.
    lbBancoNaoEncontrado->hide();

    connect(btBancoTestar, &QPushButton::clicked, this, &DatabasePage::btBancoTestarClick);
}

// DatabaseSearch is complete here, as unique_ptr needs to delete it. testSettings_ is declared
// before testSearch_ and so outlives the search that reads it.
DatabasePage::~DatabasePage() = default;

void DatabasePage::showFields(const SettingsFields& f) {
    setBox(edBancoDriver, f.edBancoDriver);
    setBox(edBancoServidor, f.edBancoServidor);
    setBox(edBancoPorta, f.edBancoPorta);
    setBox(edBancoBase, f.edBancoBase);
    setBox(edBancoUsuario, f.edBancoUsuario);
    setBox(edBancoConsulta, f.edBancoConsulta);
    setBox(edBancoTempoLimite, f.edBancoTempoLimite);
    // A stored password is held, never shown: the masked box stays empty.
    if (!f.edBancoSenha.empty()) {
        storedSenha_ = f.edBancoSenha;
    }
    // Also drops a password typed but not yet taken over. The four bullets set next tell only that
    // one is held; their number says nothing about its length.
    edBancoSenha->clear();
    edBancoSenha->setPlaceholderText(
        storedSenha_.empty() ? QString() : QStringLiteral("\u2022\u2022\u2022\u2022"));
}

void DatabasePage::putFields(SettingsFields& f) const {
    f.edBancoDriver = text(edBancoDriver);
    f.edBancoServidor = text(edBancoServidor);
    f.edBancoPorta = text(edBancoPorta);
    f.edBancoBase = text(edBancoBase);
    f.edBancoUsuario = text(edBancoUsuario);
    // Empty when nothing was typed, which means keep the stored password and not clear it;
    // testSettings puts storedSenha_ in its place.
    f.edBancoSenha = text(edBancoSenha);
    f.edBancoConsulta = text(edBancoConsulta);
    f.edBancoTempoLimite = text(edBancoTempoLimite);
}

// Starts from a default Settings, so an empty driver or query keeps its default. Server, base and
// user are taken as shown, even when empty, and a port that does not parse becomes 0.
Settings DatabasePage::testSettings() const {
    SettingsFields f;
    putFields(f);
    Settings s;
    if (!f.edBancoDriver.empty()) {
        s.BancoDriver = f.edBancoDriver;
    }
    s.BancoServidor = f.edBancoServidor;
    s.BancoPorta = integerOr(f.edBancoPorta, 0);
    s.BancoBase = f.edBancoBase;
    s.BancoUsuario = f.edBancoUsuario;
    s.BancoSenha = f.edBancoSenha.empty() ? storedSenha_ : f.edBancoSenha;
    if (!f.edBancoConsulta.empty()) {
        s.BancoConsulta = f.edBancoConsulta;
    }
    // Zero, negative or unreadable limits give way to the default: "30" stays 30, while "0" or an
    // empty box takes Settings().BancoTempoLimite.
    const int limit = integerOr(f.edBancoTempoLimite, 0);
    s.BancoTempoLimite = limit > 0 ? limit : Settings().BancoTempoLimite;
    return s;
}

void DatabasePage::btBancoTestarClick() {
    const std::string code = text(edBancoCodigo);
    if (code.empty()) {
        edBancoCodigo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Off until showAnswer runs, so that a second click cannot replace testSettings_ or testError_
    // during a test. The ellipsis stands in for the result meanwhile.
    btBancoTestar->setEnabled(false);
    lbBancoResultado->setText(QStringLiteral("\u2026"));
    lookup(testSettings(), code);
}

void DatabasePage::lookup(const Settings& settings, const std::string& code) {
    // The search reads its settings at each search, on this thread: the copy it reads is
    // replaced only between two tests.
    testSettings_ = settings;
    if (!testSearch_) {
        // Created by the first test and reused by later ones. It is handed the member, not the
        // argument, which is gone once the call ends.
        testSearch_ = std::make_unique<DatabaseSearch>(testSettings_, 1);
        // Each logged line replaces the one before, so the last one is what showAnswer reports.
        testSearch_->setLog([this](const std::string& line) { testError_ = line; });
    }
    // Cleared before each search; otherwise an error from the previous test would hide a good
    // answer.
    testError_.clear();
    // The code is captured by value because the answer can arrive after this method has returned.
    testSearch_->Search(code,
                        [this, code](const search::Answer& answer) { showAnswer(code, answer); });
}

void DatabasePage::showAnswer(const std::string& code, const search::Answer& answer) {
    btBancoTestar->setEnabled(true);
    // A logged error comes before the outcome, so a failed query is not reported as a code that
    // was not found.
    if (!testError_.empty()) {
        lbBancoResultado->setText(QString::fromUtf8(testError_.c_str()));
        return;
    }
    if (answer.outcome == search::Outcome::NotFound) {
        // Shows the code as typed, since there is no record to show: 789 gives "789: " and the
        // hidden label's text.
        lbBancoResultado->setText(win1252::toUnicode(code) + QStringLiteral(": ") +
                                  lbBancoNaoEncontrado->text());
        return;
    }
    // Empty fields keep their place between the bars: code 789, description Cafe, price 4,50 and
    // no note give "789  |  Cafe  |  4,50  |  ".
    const QStringList fields{win1252::toUnicode(answer.code),
                             win1252::toUnicode(answer.description),
                             win1252::toUnicode(answer.price), win1252::toUnicode(answer.note)};
    lbBancoResultado->setText(fields.join(QStringLiteral("  |  ")));
}
