/*
 * Measures LevelDB behind the common store interface, or offers only a factory that returns null
 * when ORVANTA_BENCH_LEVELDB is not defined. The first put opens the database, a full read opens
 * it itself, and a failed status becomes an exception through check.
 */
#include "measured_store.h"

#ifdef ORVANTA_BENCH_LEVELDB

#include <leveldb/db.h>
#include <leveldb/iterator.h>

#include <stdexcept>

namespace orvanta::bench {

namespace {

void check(const leveldb::Status& status)
{
    if (!status.ok())
        throw std::runtime_error("LevelDB: " + status.ToString());
}

class LevelDbStore : public MeasuredStore {
public:
    LevelDbStore(std::string folder, const BenchData& data) : folder_(std::move(folder)), data_(data) {}

    void put(const std::string& key, std::size_t value) override
    {
        if (!db_)
            open();
        check(db_->Put(leveldb::WriteOptions(), key, data_.encodedValues[value]));
    }

    std::size_t openAndReadAll() override
    {
        // LevelDB locks its folder while open, so this needs an instance that has not opened the
        // database yet.
        open();
        std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
        std::size_t entries = 0;
        std::size_t bytes = 0;
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            bytes += it->value().size();
            ++entries;
        }
        // Valid also turns false on a read error, so the status tells a broken iteration from a
        // finished one.
        check(it->status());
        // The result depends on the byte total, which keeps the value reads in use; entries whose
        // values are all empty count as 0.
        return bytes > 0 ? entries : 0;
    }

private:
    void open()
    {
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB* db = nullptr;
        check(leveldb::DB::Open(options, folder_, &db));
        db_.reset(db);
    }

    std::string folder_;
    const BenchData& data_;
    std::unique_ptr<leveldb::DB> db_;
};

}  // namespace

bool levelDbAvailable() { return true; }

std::unique_ptr<MeasuredStore> makeLevelDbStore(const std::string& folder, const BenchData& data)
{
    return std::make_unique<LevelDbStore>(folder, data);
}

}  // namespace orvanta::bench

#else

namespace orvanta::bench {

bool levelDbAvailable() { return false; }

std::unique_ptr<MeasuredStore> makeLevelDbStore(const std::string&, const BenchData&) { return nullptr; }

}  // namespace orvanta::bench

#endif
