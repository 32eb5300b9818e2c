#pragma once

#include "binary/frame.h"
#include "box/box_event.h"
#include "box/frame_order.h"
#include "box/key_transaction.h"
#include "registry/type_registry_impl.h"
#include "util/indexable_skip_list.h"
#include "util/large_memory.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnel {

// All keys of a box with their latest frames, the count of superseded frames that
// drives compaction, and the pending write transactions that a failed write undoes.
class Keystore {
public:
    using Listener = std::function<void(const BoxEvent&)>;

    // Applies one frame: a deletion removes its key, anything else replaces or adds it.
    // Returns the frame it displaced.
    std::optional<Frame> insert(Frame frame, bool notify = true);
    using Index = IndexableSkipList<Frame, FrameOrder>;

    // Where the frames of a box file go while it is loaded: the index, which receives
    // the surviving frames in key order (and is complete once the loading is gone), and
    // room for their values' encoded bytes.
    struct Loading {
        Index::Appender index;
        std::uint8_t* values;
    };
    // Takes the index as the box file left it: `keys` surviving frames whose values take
    // `valueBytes` bytes in the file, each frame's `encoded` pointing into the room given
    // for them and decoded with `registry` when read; deletedEntries is the number of
    // frames that later frames replaced or removed. The same outcome as inserting every
    // frame of the file in file order with notify off.
    Loading load(const TypeRegistryImpl& registry, std::size_t deletedEntries, std::size_t keys,
                 std::size_t valueBytes);

    // A put of one key applied to the index while its write is pending, with what it
    // replaced (all of the key's frame but the key) for a failed write to restore.
    struct PendingPut {
        Frame* frame;
        bool added;
        Value value;
        std::span<const std::uint8_t> encoded;
        std::uint32_t length = 0;
        std::int64_t offset = -1;
    };
    // Whether a put of one key may skip the transaction queue: nobody listens, so no
    // other write can start while its write is pending, and no write is pending now.
    bool takesPutsAlone() const { return !listener_ && transactions_.empty(); }
    // Asks for the memory that a beginPut of the key reads first, ahead of encoding it.
    void fetch(const Key& key) const { index_.fetch(key); }
    // Applies a put of one key whose frame has this place in the file, only while
    // takesPutsAlone(); the key's frame is built in the index itself.
    PendingPut beginPut(const Key& key, Value&& value, std::int64_t offset, std::uint32_t length);
    // Restores the index as it was before the put (its write failed). The count of
    // superseded frames stays, as when a transaction is canceled.
    void cancelPut(const Key& key, PendingPut& put);

    // Applies a batch and queues its transaction; false when the batch changed nothing.
    bool beginTransaction(std::vector<Frame>&& frames);
    // Forgets the oldest pending transaction: its write succeeded.
    void commitTransaction();
    // Undoes the oldest pending transaction (its write failed), handing the undo on
    // to newer pending transactions that touched the same keys.
    void cancelTransaction();

    // Empties the index; returns the number of keys removed.
    std::size_t clear();

    // The key's frame; its value may still be encoded.
    const Frame* get(const Key& key) const { return index_.get(key); }
    // The key's value, decoded now if it was still encoded, or nullptr.
    const Value* getValue(const Key& key);
    bool containsKey(const Key& key) const { return index_.get(key) != nullptr; }
    std::vector<Key> getKeys() const;
    // The frame's value, decoded from its bytes on first use and kept in the frame, so
    // that it stays where it is until the key is written again.
    const Value& valueOf(Frame& frame) const;
    // Visits the frames in key order.
    template <typename F> void forEach(F&& visit) const { index_.forEach(std::forward<F>(visit)); }
    // Visits every key and value in key order. A value still encoded is decoded for the
    // visit only: a walk over all values builds one at a time, into the same value, and
    // the frames stay small.
    template <typename F> void forEachValue(F&& visit) const
    {
        Value decoded;
        index_.forEach([this, &visit, &decoded](const Frame& frame) {
            if (frame.encoded.empty()) {
                visit(frame.key, frame.value);
            } else {
                decodeInto(frame.encoded, decoded);
                visit(frame.key, decoded);
            }
        });
    }
    // The frames in key order; the pointers stay valid until the index changes.
    std::vector<Frame*> frames();
    // The frames in no particular order, gathered far faster than in key order, into
    // `frames` (whose room is reused).
    void framesInAnyOrder(std::vector<Frame*>& frames) { index_.valuesInAnyOrder(frames); }
    std::size_t length() const { return index_.length(); }
    std::size_t pendingTransactions() const { return transactions_.size(); }

    std::size_t deletedEntries() const { return deletedEntries_; }
    void resetDeletedEntries() { deletedEntries_ = 0; }

    // The one receiver of change events; nobody listens unless one is set.
    void setListener(Listener listener) { listener_ = std::move(listener); }
    // Ends the event stream.
    void close() { listener_ = nullptr; }

private:
    Value decode(std::span<const std::uint8_t> encoded) const;
    void decodeInto(std::span<const std::uint8_t> encoded, Value& into) const;
    // The frame's value, decoded or copied.
    Value copyOfValue(const Frame& frame) const { return frame.encoded.empty() ? frame.value : decode(frame.encoded); }
    void post(const Key& key, std::optional<Value> value);
    void undoDisplacement(const Key& key, Frame&& displaced);
    void undoAddition(const Key& key, bool overwrite);

    Index index_;
    std::deque<KeyTransaction> transactions_;
    // The last committed transaction, emptied: the next batch reuses its room instead
    // of allocating a list of keys per put.
    KeyTransaction spare_;
    std::size_t deletedEntries_ = 0;
    Listener listener_;
    // What the values still encoded are decoded with, and their bytes as the box file
    // held them when it was loaded. Frames that leave the index or are decoded leave
    // their bytes unused; they go when the index is emptied or loaded again.
    const TypeRegistryImpl* registry_ = nullptr;
    std::vector<std::uint8_t, LargeAllocator<std::uint8_t>> encodedValues_;
};

}  // namespace tarnel
