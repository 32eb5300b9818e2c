#include "services/sqlite/sqlite_connection.h"

#include "services/sqlite_error.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace orvanta {

namespace {

SqliteError errorOf(sqlite3* db)
{
    return SqliteError(QString::fromUtf8(sqlite3_errmsg(db)));
}

}  // namespace

SqliteConnection::SqliteConnection(const QString& path)
{
    // Absolute, so that a relative name beginning with "file:" is never read as a URI
    // that could ask for another mode or another file.
    const QByteArray name = QFileInfo(path).absoluteFilePath().toUtf8();
    if (sqlite3_open_v2(name.constData(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const SqliteError error = errorOf(_db);
        sqlite3_close(_db);  // a failed open still hands out a handle, holding the message
        _db = nullptr;
        throw error;
    }
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(_db);
}

void SqliteConnection::fail() const
{
    throw errorOf(_db);
}

}  // namespace orvanta
