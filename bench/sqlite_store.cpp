/*
 * Measures SQLite behind the common store interface, with one connection and one prepared upsert
 * that live from open to close. The first put opens them on demand and later puts reuse them,
 * while a full read starts with a fresh connection. Errors end in fail, which throws with the
 * connection's own message.
 */
#include "measured_store.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace orvanta::bench {

namespace {

class SqliteStore : public MeasuredStore {
public:
    SqliteStore(std::string folder, const BenchData& data) : path_(std::move(folder) + "/kv.sqlite"), data_(data) {}

    ~SqliteStore() override { close(); }

    void put(const std::string& key, std::size_t value) override
    {
        if (db_ == nullptr)
            open();
        const std::string& bytes = data_.encodedValues[value];
        // Parameters count from 1, while result columns count from 0. SQLITE_STATIC makes SQLite
        // use the pointers without copying, which holds because key and bytes outlive the step
        // below.
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(upsert_, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        if (sqlite3_step(upsert_) != SQLITE_DONE)
            fail();
        // A stepped statement must be reset before it takes new bindings.
        sqlite3_reset(upsert_);
    }

    std::size_t openAndReadAll() override
    {
        open();
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &select, nullptr) != SQLITE_OK)
            fail();
        std::map<std::string, std::string> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The pointer is fetched before its byte count, since column_text may convert the
            // value and change its length.
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const auto* value = static_cast<const char*>(sqlite3_column_blob(select, 1));
            rows.emplace(std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(select, 0))),
                         std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
        }
        sqlite3_finalize(select);
        return rows.size();
    }

private:
    void open()
    {
        close();
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK)
            fail();
        exec("PRAGMA journal_mode=WAL");
        // Holds for this connection only, so each open sets it again; WAL mode stays with the
        // file.
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID");
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO kv (key, value) VALUES (?, ?) "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                               -1, &upsert_, nullptr) != SQLITE_OK)
            fail();
    }

    void close()
    {
        // The statement goes first, since sqlite3_close refuses a connection with unfinalized
        // statements. Both calls accept null, so closing before any open, or twice, does nothing.
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }

    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    [[noreturn]] void fail() { throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_)); }

    std::string path_;
    const BenchData& data_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace

std::unique_ptr<MeasuredStore> makeSqliteStore(const std::string& folder, const BenchData& data)
{
    return std::make_unique<SqliteStore>(folder, data);
}

}  // namespace orvanta::bench
