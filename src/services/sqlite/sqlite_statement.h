#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct sqlite3_stmt;

namespace orvanta {

class SqliteConnection;

// SQLite's storage classes, as a value of the current row reports it.
enum class SqliteType { integer, real, text, blob, null };

// One prepared statement of a connection, finalized when the object goes away (before
// its connection, which must outlive it). Errors throw SqliteError.
class SqliteStatement {
public:
    SqliteStatement(const SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1.
    void bindText(int parameter, const QString& value);

    // Moves to the next row: false when there is none left.
    bool step();

    int columnCount() const;

    // Values of the current row; columns count from 0.
    SqliteType type(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    QString text(int column) const;  // invalid UTF-8 shows as U+FFFD
    QByteArray blob(int column) const;

private:
    const SqliteConnection& _connection;
    sqlite3_stmt* _statement = nullptr;
};

}  // namespace orvanta
