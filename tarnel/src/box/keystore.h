#pragma once

#include "binary/frame.h"
#include "box/box_event.h"
#include "box/frame_order.h"
#include "box/key_transaction.h"
#include "util/indexable_skip_list.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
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

    // Takes the index as the box file left it: the returned appender receives the
    // `keys` surviving frames in key order; deletedEntries is the number of frames that
    // later frames replaced or removed. The same outcome as inserting every frame of
    // the file in file order with notify off.
    Index::Appender load(std::size_t deletedEntries, std::size_t keys);

    // Applies a batch and queues its transaction; false when the batch changed nothing.
    bool beginTransaction(std::vector<Frame>&& frames);
    // Forgets the oldest pending transaction: its write succeeded.
    void commitTransaction();
    // Undoes the oldest pending transaction (its write failed), handing the undo on
    // to newer pending transactions that touched the same keys.
    void cancelTransaction();

    // Empties the index; returns the number of keys removed.
    std::size_t clear();

    const Frame* get(const Key& key) const { return index_.get(key); }
    bool containsKey(const Key& key) const { return index_.get(key) != nullptr; }
    std::vector<Key> getKeys() const;
    // Visits the frames in key order.
    template <typename F> void forEach(F&& visit) const { index_.forEach(std::forward<F>(visit)); }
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
    void post(const Key& key, std::optional<Value> value);
    void undoDisplacement(const Key& key, Frame&& displaced);
    void undoAddition(const Key& key, bool overwrite);

    Index index_;
    std::deque<KeyTransaction> transactions_;
    std::size_t deletedEntries_ = 0;
    Listener listener_;
};

}  // namespace tarnel
