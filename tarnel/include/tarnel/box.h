#pragma once

#include "tarnel/key.h"
#include "tarnel/value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

class Keystore;
class StorageBackendVm;
struct Frame;
class TarnelImpl;

// One open box: all keys and values in memory, every change appended to the box file
// before the call returns. Operations on a closed box throw TarnelError
// "Box has already been closed.".
class BoxImpl {
public:
    BoxImpl(std::string name, TarnelImpl& engine, std::unique_ptr<StorageBackendVm> backend);
    ~BoxImpl();
    BoxImpl(const BoxImpl&) = delete;
    BoxImpl& operator=(const BoxImpl&) = delete;

    const std::string& name() const { return name_; }
    bool isOpen() const { return open_; }

    // The current value of the key, or nullptr when absent. The pointer stays valid
    // until the key is written again, the box is cleared, compacted or closed.
    const Value* get(const Key& key) const;
    bool containsKey(const Key& key) const;
    // All keys in key order: integers ascending, then texts in UTF-16 code-unit order.
    std::vector<Key> keys() const;
    // Visits every entry in key order, without copying keys or looking each one up.
    // The visitor must not change the box. A value it is given lives for its visit only.
    void forEach(const std::function<void(const Key&, const Value&)>& visit) const;
    std::size_t length() const;

    // Appends the entry to the box file. A key the file cannot encode is refused with
    // TarnelError before anything changes; on a failed write the box keeps its
    // previous contents and the error is rethrown. True when the key is new to the box.
    bool put(const Key& key, Value value);
    // Writes all entries in one write. A key given twice keeps its first position and
    // takes its last value, as in a map.
    void putAll(std::vector<std::pair<Key, Value>> entries);
    // Empties the box and its file; returns the number of keys removed.
    std::size_t clear();
    // Rewrites the box file without superseded frames.
    void compact();
    // Releases the box's files and deletes its lock file. Closing twice does nothing.
    void close();

    // Loads the box file; used once by the engine while opening.
    void initialize();

    Keystore& keystore() { return *keystore_; }
    StorageBackendVm& backend() { return *backend_; }

private:
    void checkOpen() const;
    // Serializes, applies to the keystore and appends one batch of frames.
    void write(std::vector<Frame>&& frames);
    void performCompactionIfNeeded();

    std::string name_;
    TarnelImpl& engine_;
    std::unique_ptr<StorageBackendVm> backend_;
    std::unique_ptr<Keystore> keystore_;
    bool open_ = true;
};

}  // namespace tarnel
