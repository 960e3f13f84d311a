/*
 * Builds a throwaway PostgreSQL cluster for the tests and drives it through the server's own
 * command-line programs. The constructor finds those programs, runs initdb in the temporary
 * folder, extends postgresql.conf, starts the server on a claimed port and then creates the test's
 * role and database; a step that fails for good leaves its reason in error_ and ends the setup.
 * tool() runs the programs, start() and stop() record their outcome in running_, and run() logs in
 * over TCP as the administrator, so it needs a started server.
 */
#include "search/PostgresServer.h"
#include "support/FreePort.h"

#include "search/SqlFixture.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The administrator of the cluster (initdb's superuser); only the fixture logs in as it.
constexpr const char* Admin = "postgres";
// Reaches initdb through a file; run() then logs in with it, because TCP connections must give a
// password.
constexpr const char* AdminPassword = "admin-da-loja";

// The newest /usr/lib/postgresql/VERSION/bin holding the three server programs, or empty.
QString serverPrograms() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric mode compares digits as numbers, so 16 sorts ahead of 9.6, which a plain string
    // comparison would put first. The order is descending, so the first complete folder is the
    // newest.
    std::sort(versions.begin(), versions.end(),
              [&numeric](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + "/bin");
        bool complete = true;
        for (const char* program : {"initdb", "pg_ctl", "postgres"}) {
            // A version folder that lacks one of the three is passed over for the next older one.
            complete = complete && QFileInfo(bin + "/" + program).isExecutable();
        }
        if (complete) {
            return bin;
        }
    }
    return {};
}

// A port claimed for this test program, so that no test beside it takes it before the
// server listens.
quint16 freePort() {
    // The constructor takes 0 to mean that no port was found.
    return static_cast<quint16>(FreePort());
}

// A string literal of SQL: quotes doubled.
QString literal(QString text) {
    // The text is taken by value, so replace() changes only this copy: a'b becomes 'a''b'.
    return "'" + text.replace('\'', QStringLiteral("''")) + "'";
}

bool appendTo(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::Append | QIODevice::Text) && file.write(text.toUtf8()) >= 0;
}

} // namespace

PostgresServer::PostgresServer() : bin_(serverPrograms()) {
    if (bin_.isEmpty()) {
        error_ = "PostgreSQL server programs (initdb, pg_ctl, postgres) not found under "
                 "/usr/lib/postgresql/*/bin: install the package postgresql "
                 "(scripts/install-deps.sh)";
        return;
    }
    if (!folder_.isValid()) {
        error_ = "no temporary folder: " + folder_.errorString().toStdString();
        return;
    }
    data_ = folder_.filePath(QStringLiteral("data"));
    const QString passwordFile = folder_.filePath(QStringLiteral("admin.pw"));
    {
        // The inner scope closes the file, which flushes the password to disk before initdb reads
        // it.
        QFile pw(passwordFile);
        if (!pw.open(QIODevice::WriteOnly) || pw.write(AdminPassword) < 0) {
            error_ = "cannot write " + passwordFile.toStdString();
            return;
        }
    }
    // Under root, tool() runs initdb as nobody, who must be able to create the cluster in this
    // folder and read the password file.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr ||
            ::chown(QFile::encodeName(folder_.path()).constData(), nobody->pw_uid,
                    nobody->pw_gid) != 0 ||
            ::chown(QFile::encodeName(passwordFile).constData(), nobody->pw_uid, nobody->pw_gid) !=
                0) {
            error_ = "cannot hand the temporary folder to the user nobody";
            return;
        }
    }
    // Logins over the socket file need no password, those over TCP do. The C locale keeps sorting
    // the same whatever the machine's own locale is. This has to come before the appends below,
    // since initdb creates postgresql.conf.
    if (!tool(QStringLiteral("initdb"),
              {"-D", data_, "-U", Admin, "--pwfile=" + passwordFile, "--auth-local=trust",
               "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"})) {
        return;
    }
    // Only loopback, the socket file inside the folder; durability is not tested here.
    if (!appendTo(data_ + "/postgresql.conf",
                  "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '" + folder_.path() +
                      "'\nfsync = off\nfull_page_writes = off\nsynchronous_commit = off\n")) {
        error_ = "cannot write postgresql.conf";
        return;
    }
    // The free port may be taken between the probe and the server's bind: try another.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = freePort();
        // Drops the message of the attempt before, so that a later success leaves error_ empty.
        error_.clear();
        // Each attempt adds one more port line; PostgreSQL uses the last one in the file.
        if (port_ == 0 ||
            !appendTo(data_ + "/postgresql.conf", QStringLiteral("port = %1\n").arg(port_))) {
            error_ = "no free port";
            continue;
        }
        // The result is not needed here: the loop looks at running_, and a failure has left its
        // reason in error_.
        start();
    }
    if (!running_) {
        return;
    }
    // Connects to the database postgres, which initdb creates, because Base does not exist yet.
    const std::string setUp = run(
        {"CREATE ROLE " + QString(User) + " LOGIN PASSWORD " + literal(QString::fromUtf8(Password)),
         "CREATE DATABASE " + QString(Base)},
        QStringLiteral("postgres"));
    // Default privileges cover tables created later by the same role in the same database: what a
    // test creates through run() in the schema public is readable to User without a grant of its
    // own. If the first step failed, its error is passed on and this one is not tried.
    const std::string grant =
        setUp.empty()
            ? run({"ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " +
                   QString(User)})
            : setUp;
    if (!grant.empty()) {
        error_ = "setting up the database: " + grant;
    }
}

PostgresServer::~PostgresServer() {
    // Runs before folder_ is destroyed and its files removed. Immediate mode skips the final
    // checkpoint, as nobody will read the data again. After a successful stop() there is nothing
    // left to do.
    if (running_) {
        tool(QStringLiteral("pg_ctl"), {"-D", data_, "-m", "immediate", "-w", "stop"});
    }
}

bool PostgresServer::stop() {
    if (!tool(QStringLiteral("pg_ctl"), {"-D", data_, "-m", "fast", "-w", "stop"})) {
        // running_ stays true here, so the destructor still tries to stop the server.
        return false;
    }
    running_ = false;
    return true;
}

bool PostgresServer::start() {
    const QString log = folder_.filePath(QStringLiteral("server.log"));
    // The port comes from postgresql.conf, which is why a restart listens where the server did
    // before.
    if (!tool(QStringLiteral("pg_ctl"), {"-D", data_, "-l", log, "-w", "-t", "60", "start"})) {
        // The server explains a failed start in its log rather than in pg_ctl's output, so the
        // last 2000 bytes are added to the message from tool().
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            error_ += "\nserver.log:\n" + file.readAll().right(2000).toStdString();
        }
        return false;
    }
    running_ = true;
    return true;
}

std::string PostgresServer::run(const QStringList& statements, const QString& database) const {
    return RunSql(QStringLiteral("QPSQL"), database, statements, QStringLiteral("127.0.0.1"), port_,
                  QString(Admin), QString(AdminPassword));
}

// Runs one program to its end; true only if it exited normally with code 0. Otherwise error_ is
// replaced by the program's name and output.
bool PostgresServer::tool(const QString& name, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(bin_ + "/" + name);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder_.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0) {
        // PostgreSQL will not run as root: the child drops to nobody before the program
        // starts (groups first, then the group, then the user, which ends the privilege).
        const passwd* nobody = ::getpwnam("nobody");
        // Looked up before the fork and captured by value, so the child makes only plain system
        // calls before the program starts.
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        process.setChildProcessModifier([uid, gid] {
            // If a step fails the program is never started; the exit code 127 makes tool() return
            // false.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
                ::_exit(127);
            }
        });
    }
    process.start();
    // Also false when the program could not be started at all, not only when the time ran out.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        error_ = name.toStdString() + " did not finish: " + process.errorString().toStdString() +
                 "\n" + process.readAll().toStdString();
        return false;
    }
    // The exit status is checked as well because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = name.toStdString() + " " + arguments.join(' ').toStdString() + " failed (" +
                 std::to_string(process.exitCode()) + "):\n" + process.readAll().toStdString();
        return false;
    }
    return true;
}
