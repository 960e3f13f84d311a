/*
 * Shows and collects the settings of the query log and tests the connection to the remote database
 * that may receive its rows. showFields and putFields carry the values between SettingsFields and
 * the boxes. A test copies the boxes into a ChainTarget, opens the connection on a separate thread
 * and posts the outcome back to the main thread, where showTestResult writes it. The thread object
 * is shared by all pages, so it must be joined before another test is assigned to it.
 */
#include "gui/configuration/QueryLogPage.h"

#include "gui/WidgetText.h"
#include "platform/ProfileFile.h"
#include "querylog/ChainForwarder.h"
#include "querylog/ChainTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <thread>

namespace {

using gui::design;
using gui::text;

// The query log keeps its rows for at most 99999 days: a box of five digits.
constexpr int DaysDigits = 5;
// The highest port, 65535, has five digits.
constexpr int PortDigits = 5;

QCheckBox* checkBox(QWidget* page, const char* name, const char* caption) {
    auto* box = new QCheckBox(page);
    box->setObjectName(QLatin1String(name));
    box->setText(design(caption));
    return box;
}

// The thread of the last connection test. It is joined before the next test starts (it has
// given its answer by then) and when the application ends, within the sender's time limit,
// so that no test outlives the Qt SQL connections it uses.
std::thread& chainTest() {
    static std::thread thread;
    return thread;
}

// Nothing is joinable before the first test or after an earlier join, and calling join() then
// would throw.
void joinChainTest() {
    if (chainTest().joinable()) {
        chainTest().join();
    }
}

} // namespace

// ativo_ and driver_ are given boxes made in this list, so the header must declare them below
// those boxes. senha_ starts with none, because its box is made only in the body.
QueryLogPage::QueryLogPage(QWidget* parent)
    : QWidget(parent),
      ckRegistroAtivo(checkBox(this, "ckRegistroAtivo", "Registrar as consultas (Consultas.db)")),
      cbRegistroDriver(new QComboBox(this)), ativo_(ckRegistroAtivo, settings::keys::RegistroAtivo),
      driver_(cbRegistroDriver, {"QSQLITE", "QPSQL"}, 0), senha_(nullptr) {
    setObjectName(QStringLiteral("tsRegistro"));
    QFormLayout* form = servicebox::Form(this);
    form->addRow(ckRegistroAtivo);
    edRegistroDias = servicebox::AddEdit(form, lbRegistroDias, "lbRegistroDias", "Dias guardados",
                                         "edRegistroDias", DaysDigits);

    lbRegistroDriver = new QLabel(this);
    lbRegistroDriver->setObjectName(QStringLiteral("lbRegistroDriver"));
    // \xe9 is the one-byte code of é. A hex escape runs on over every following hex digit, so a
    // letter from a to f straight after it would be swallowed.
    lbRegistroDriver->setText(design("Enviar tamb\xe9m para"));
    cbRegistroDriver->setObjectName(QStringLiteral("cbRegistroDriver"));
    // The entries stand in the same order as the values given to driver_, QSQLITE first and QPSQL
    // second; a change to one list needs the same change in the other.
    cbRegistroDriver->addItems(
        {design("Nenhum lugar (QSQLITE)"), design("PostgreSQL da rede (QPSQL)")});
    lbRegistroDriver->setBuddy(cbRegistroDriver);
    form->addRow(lbRegistroDriver, cbRegistroDriver);

    edRegistroServidor = servicebox::AddEdit(form, lbRegistroServidor, "lbRegistroServidor",
                                             "Servidor", "edRegistroServidor", 0);
    edRegistroPorta = servicebox::AddEdit(form, lbRegistroPorta, "lbRegistroPorta", "Porta",
                                          "edRegistroPorta", PortDigits);
    edRegistroPorta->setToolTip(design("Vazio: 5432."));
    edRegistroBase = servicebox::AddEdit(form, lbRegistroBase, "lbRegistroBase", "Base de dados",
                                         "edRegistroBase", 0);
    edRegistroUsuario = servicebox::AddEdit(form, lbRegistroUsuario, "lbRegistroUsuario",
                                            "Usu\xe1rio", "edRegistroUsuario", 0);
    edRegistroSenha = servicebox::AddEdit(form, lbRegistroSenha, "lbRegistroSenha", "Senha",
                                          "edRegistroSenha", 0);
    edRegistroSenha->setToolTip(design("Vazio: a senha gravada \xe9 mantida."));
    // From here on the password box is read and filled only through senha_.
    senha_ = servicebox::Secret(edRegistroSenha);
    edRegistroLoja =
        servicebox::AddEdit(form, lbRegistroLoja, "lbRegistroLoja", "Loja", "edRegistroLoja", 0);
    edRegistroLoja->setToolTip(design("Nome desta loja na tabela da rede; vazio: o nome "
                                      "deste computador."));
    // An empty name is the machine's host name: the box says which.
    edRegistroLoja->setPlaceholderText(QHostInfo::localHostName());

    btRegistroTestar = new QPushButton(this);
    btRegistroTestar->setObjectName(QStringLiteral("btRegistroTestar"));
    btRegistroTestar->setText(design("Testar"));
    form->addRow(QString(), btRegistroTestar);
    lbRegistroResultado = new QLabel(this);
    lbRegistroResultado->setObjectName(QStringLiteral("lbRegistroResultado"));
    lbRegistroResultado->setWordWrap(true);
    lbRegistroResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(lbRegistroResultado);
    lbRegistroConectado = new QLabel(this);
    lbRegistroConectado->setObjectName(QStringLiteral("lbRegistroConectado"));
    lbRegistroConectado->setText(design("Conex\xe3o aberta:"));
    // This label is never placed in the form. It only keeps the caption that showTestResult puts
    // before the destination.
    lbRegistroConectado->hide();
    connect(btRegistroTestar, &QPushButton::clicked, this, &QueryLogPage::btRegistroTestarClick);
}

// Everything the test needs is read from the boxes here, on the main thread, since widgets must
// not be touched from the test's thread.
void QueryLogPage::btRegistroTestarClick() {
    querylog::ChainTarget target;
    target.server = text(edRegistroServidor);
    // Text that gives no number, such as an empty box, becomes port 0.
    target.port = parseProfileInteger(text(edRegistroPorta)).value_or(0);
    target.base = text(edRegistroBase);
    target.user = text(edRegistroUsuario);
    target.password = senha_.inForce();
    // Stays disabled until showTestResult enables it, on success and on failure alike.
    btRegistroTestar->setEnabled(false);
    lbRegistroResultado->setText(QStringLiteral("\u2026"));
    // One test at a time (the button waits for its answer), on a thread of its own with a
    // connection of its own, which ends within the sender's time limit; the answer comes
    // back on the event loop, to a page that may be gone by then.
    static const bool joinedAtTheEnd = (qAddPostRoutine(joinChainTest), true);
    (void)joinedAtTheEnd;
    // Assigning to a std::thread that is still joinable ends the program, so this must come before
    // the assignment below. The static above registers the final join once, however many tests are
    // run.
    joinChainTest();
    static int tests = 0;
    // Each test gets a new connection name (1, 2, 3 and so on), as Qt would replace an existing
    // connection of the same name.
    const QString name = QStringLiteral("plinvard-chain-test-%1").arg(++tests);
    QPointer<QueryLogPage> page(this);
    // The thread works on copies of name and target, so later typing does not affect a running
    // test. It only carries the page pointer along and never looks at it.
    chainTest() = std::thread([page, name, target] {
        std::string error =
            querylog::OpenChainDatabase(name, target, querylog::ChainForwarder::TimeoutSeconds);
        if (error.empty()) {
            // False means that the connection is not opened again. The temporary handle is gone at
            // the end of this statement, which removeDatabase needs, as no handle may still be in
            // use.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        error = querylog::Redacted(error, target.password);
        // The call is queued to the application object, not to the page, because the page may be
        // deleted meanwhile. The pointer is tested on the main thread, where pages are deleted, so
        // it cannot go stale between test and use.
        QMetaObject::invokeMethod(qApp, [page, destination = target.destination(), error] {
            if (page) {
                page->showTestResult(destination, error);
            }
        });
    });
}

// An empty error means that the connection opened. The result is then the caption, a space and the
// destination; otherwise the error alone is shown.
void QueryLogPage::showTestResult(const std::string& destination, const std::string& error) {
    btRegistroTestar->setEnabled(true);
    if (!error.empty()) {
        lbRegistroResultado->setText(QString::fromUtf8(error.c_str()));
        return;
    }
    lbRegistroResultado->setText(lbRegistroConectado->text() + QStringLiteral(" ") +
                                 win1252::toUnicode(destination));
}

void QueryLogPage::showFields(const SettingsFields& f) {
    ativo_.show(f.ckRegistroAtivo);
    servicebox::Show(edRegistroDias, f.edRegistroDias);
    driver_.show(f.cbRegistroDriver);
    servicebox::Show(edRegistroServidor, f.edRegistroServidor);
    servicebox::Show(edRegistroPorta, f.edRegistroPorta);
    servicebox::Show(edRegistroBase, f.edRegistroBase);
    servicebox::Show(edRegistroUsuario, f.edRegistroUsuario);
    senha_.show(f.edRegistroSenha);
    servicebox::Show(edRegistroLoja, f.edRegistroLoja);
}

void QueryLogPage::putFields(SettingsFields& f) const {
    f.ckRegistroAtivo = ativo_.value();
    f.edRegistroDias = text(edRegistroDias);
    f.cbRegistroDriver = driver_.value();
    f.edRegistroServidor = text(edRegistroServidor);
    f.edRegistroPorta = text(edRegistroPorta);
    f.edRegistroBase = text(edRegistroBase);
    f.edRegistroUsuario = text(edRegistroUsuario);
    // Saves value(), while the test uses inForce(): an empty box must not overwrite the stored
    // password.
    f.edRegistroSenha = senha_.value();
    f.edRegistroLoja = text(edRegistroLoja);
}
