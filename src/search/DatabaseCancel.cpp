#include "search/DatabaseCancel.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace {

// Steps of SQLite's virtual machine between two looks at the flag: a few microseconds.
constexpr int ProgressSteps = 500;

template <typename Handle> Handle handleOf(const QVariant& handle, const char* typeName) {
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0) {
        return nullptr;
    }
    return *static_cast<Handle const*>(handle.constData());
}

} // namespace

DatabaseCancel::~DatabaseCancel() {
    detach();
}

int DatabaseCancel::progress(void* self) {
    return static_cast<DatabaseCancel*>(self)->cancelled() ? 1 : 0;
}

void DatabaseCancel::cancel(Reason reason) {
    cancelled_.store(true, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (sqlite_ != nullptr) {
        ::sqlite3_interrupt(sqlite_);
    }
    if (socket_ >= 0 && reason == Reason::Stop) {
        // Not closed: the descriptor stays libpq's until the worker drops the connection,
        // so it cannot be reused for another file meanwhile.
        ::shutdown(socket_, SHUT_RDWR);
        socket_ = -1;
    }
}

void DatabaseCancel::attach(const QString& driver, const QVariant& handle) {
    std::lock_guard lock(mutex_);
    running_.store(true, std::memory_order_relaxed);
    if (driver == QLatin1String("QSQLITE")) {
        sqlite_ = handleOf<sqlite3*>(handle, "sqlite3*");
        if (sqlite_ != nullptr) {
            ::sqlite3_progress_handler(sqlite_, ProgressSteps, &DatabaseCancel::progress, this);
        }
    } else if (driver == QLatin1String("QPSQL")) {
        if (PGconn* connection = handleOf<PGconn*>(handle, "PGconn*")) {
            socket_ = ::PQsocket(connection);
        }
    }
}

void DatabaseCancel::detach() {
    std::lock_guard lock(mutex_);
    running_.store(false, std::memory_order_relaxed);
    if (sqlite_ != nullptr) {
        ::sqlite3_progress_handler(sqlite_, 0, nullptr, nullptr);
        sqlite_ = nullptr;
    }
    socket_ = -1;
}
