#pragma once

#include <tarnel/value.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orvanta::bench {

// The keys and values every store of the comparison writes: the box store takes the
// values as they are, the peers take their bytes as the box file encodes them.
struct BenchData {
    std::vector<std::string> keys;
    std::vector<tarnel::Value> values;
    std::vector<std::string> encodedValues;
};

// One store under measurement, opened on a folder of its own. Every put reaches the
// store's file (the operating system) before it returns, as each store promises it.
class MeasuredStore {
public:
    virtual ~MeasuredStore() = default;
    // Writes the key with value number `value` of the data.
    virtual void put(const std::string& key, std::size_t value) = 0;
    // Opens the store on what an earlier instance left in its folder and reads every
    // entry's value once (a full iteration); returns the number of entries.
    virtual std::size_t openAndReadAll() = 0;
};

// LevelDB with sync off (one write per put), default options; absent where the
// benchmark was built without LevelDB.
std::unique_ptr<MeasuredStore> makeLevelDbStore(const std::string& folder, const BenchData& data);
bool levelDbAvailable();

// SQLite in WAL mode with synchronous=OFF, a WITHOUT ROWID table, one upsert per put;
// its full read loads every row into a map.
std::unique_ptr<MeasuredStore> makeSqliteStore(const std::string& folder, const BenchData& data);

}  // namespace orvanta::bench
