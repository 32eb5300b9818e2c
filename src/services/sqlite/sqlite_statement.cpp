/*
 * Runs one prepared SQL statement: bind its parameters, call step until it returns false, and read
 * the columns after each true. Failures of prepare, bind and step are thrown by the connection
 * with its latest message.
 */
#include "services/sqlite/sqlite_statement.h"

#include "services/sqlite/sqlite_connection.h"

#include <sqlite3.h>

namespace orvanta {

SqliteStatement::SqliteStatement(const SqliteConnection& connection, const char* sql) : _connection(connection)
{
    // The -1 makes SQLite read the text up to its terminating zero. A failed prepare leaves the
    // handle null, so nothing leaks although the destructor does not run after a throw.
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &_statement, nullptr) != SQLITE_OK)
        connection.fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(_statement);
}

void SqliteStatement::bindText(int parameter, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, because utf8 is gone before step runs.
    if (sqlite3_bind_text(_statement, parameter, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        _connection.fail();
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    _connection.fail();
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(_statement);
}

SqliteType SqliteStatement::type(int column) const
{
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER: return SqliteType::integer;
    case SQLITE_FLOAT: return SqliteType::real;
    case SQLITE_TEXT: return SqliteType::text;
    case SQLITE_BLOB: return SqliteType::blob;
    default: return SqliteType::null;
    }
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its length, since this call may convert the value and so change
    // the byte count.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    // Null for an empty blob, whose length is then 0. The bytes are copied, so the result outlives
    // the next step.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(_statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(_statement, column));
}

}  // namespace orvanta
