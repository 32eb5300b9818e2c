#pragma once

#include <QString>

struct sqlite3;

namespace orvanta {

// A read-only connection to an SQLite database file, closed when the object goes away.
// Read-only, so that a vanished path is never created as an empty database and a
// write-ahead log left beside the file is never folded into it.
class SqliteConnection {
public:
    // Throws SqliteError with SQLite's message when the file cannot be opened.
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return _db; }

    // SQLite's message for the connection's last failure, as a thrown SqliteError.
    [[noreturn]] void fail() const;

private:
    sqlite3* _db = nullptr;
};

}  // namespace orvanta
