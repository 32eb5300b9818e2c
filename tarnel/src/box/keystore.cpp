/*
 * Holds a box's frames in an index that changes before the file does, and remembers what is needed
 * to undo a change whose write fails. Loaded values stay as file bytes until valueOf first reads
 * them, using the registry that load sets. beginPut and cancelPut cover a single key; batches
 * queue as transactions, and commitTransaction or cancelTransaction settles the oldest one. Frames
 * displaced along the way add to deletedEntries_, and the listener, if there is one, hears of
 * changes made by batches.
 */
#include "box/keystore.h"

#include "binary/binary_reader_impl.h"

#include <utility>

namespace tarnel {

Value Keystore::decode(std::span<const std::uint8_t> encoded) const
{
    // The bytes were checked when the file was loaded: decoding them cannot fail.
    BinaryReaderImpl reader(encoded, *registry_);
    return reader.read();
}

void Keystore::decodeInto(std::span<const std::uint8_t> encoded, Value& into) const
{
    BinaryReaderImpl reader(encoded, *registry_);
    reader.readInto(into);
}

const Value& Keystore::valueOf(Frame& frame) const
{
    // Non-empty bytes mark a value not built yet. They are dropped after decoding, so later reads
    // return the same stored value.
    if (!frame.encoded.empty()) {
        frame.value = decode(frame.encoded);
        frame.encoded = {};
    }
    return frame.value;
}

const Value* Keystore::getValue(const Key& key)
{
    Frame* frame = index_.get(key);
    return frame ? &valueOf(*frame) : nullptr;
}

void Keystore::post(const Key& key, std::optional<Value> value)
{
    if (listener_)
        listener_(BoxEvent{key, std::move(value)});
}

std::optional<Frame> Keystore::insert(Frame frame, bool notify)
{
    // Built before the frame moves into the index, but sent only after the index has changed.
    std::optional<BoxEvent> event;
    if (notify && listener_)
        event = BoxEvent{frame.key, frame.deleted ? std::nullopt : std::optional<Value>(copyOfValue(frame))};
    const bool deletion = frame.deleted;
    std::optional<Frame> displaced = deletion ? index_.remove(frame.key) : index_.insert(std::move(frame));
    if (displaced)
        ++deletedEntries_;
    // Deleting an absent key changes nothing and is not reported.
    if (event && (!deletion || displaced))
        listener_(*event);
    return displaced;
}

Keystore::Loading Keystore::load(const TypeRegistryImpl& registry, std::size_t deletedEntries, std::size_t keys,
                                 std::size_t valueBytes)
{
    // Frames may point into encodedValues_, so they go before that buffer is replaced.
    index_.clear();
    deletedEntries_ = deletedEntries;
    registry_ = &registry;
    encodedValues_ = decltype(encodedValues_)(valueBytes);
    return Loading{Index::Appender(index_, keys), encodedValues_.data()};
}

Keystore::PendingPut Keystore::beginPut(const Key& key, Value&& value, std::int64_t offset, std::uint32_t length)
{
    // The value has one destination: this callback for a new key, the exchange below for an
    // existing one.
    const auto [frame, added] = index_.findOrAdd(key, [&](std::string_view storedText) {
        return Frame{.key = FrameOrder::storedKey(key, storedText), .value = std::move(value), .length = length,
                     .offset = offset};
    });
    PendingPut put{frame, added};
    if (!added) {
        ++deletedEntries_;
        // The old contents move into `put` and the frame stays in place. cancelPut writes them
        // back through the same pointer, so the frame must not move in between.
        put.value = std::exchange(frame->value, std::move(value));
        put.encoded = std::exchange(frame->encoded, {});
        put.length = std::exchange(frame->length, length);
        put.offset = std::exchange(frame->offset, offset);
    }
    return put;
}

void Keystore::cancelPut(const Key& key, PendingPut& put)
{
    if (put.added) {
        index_.remove(key);
        return;
    }
    put.frame->value = std::move(put.value);
    put.frame->encoded = put.encoded;
    put.frame->length = put.length;
    put.frame->offset = put.offset;
}

bool Keystore::beginTransaction(std::vector<Frame>&& frames)
{
    // Reuses the containers of the last committed batch, and with them their memory.
    KeyTransaction transaction = std::move(spare_);
    for (Frame& frame : frames) {
        // The key is noted first because insert takes the frame away.
        if (!frame.deleted)
            transaction.added.push_back(frame.key);
        if (auto displaced = insert(std::move(frame))) {
            // A separate copy, as the frame that holds the key is moved in the same call.
            Key key = displaced->key;
            transaction.deleted.insert_or_assign(std::move(key), std::move(*displaced));
        }
    }
    if (transaction.added.empty() && transaction.deleted.empty())
        return false;
    transactions_.push_back(std::move(transaction));
    return true;
}

// Settles the oldest batch, so writes must finish in the order in which their transactions began.
void Keystore::commitTransaction()
{
    spare_ = std::move(transactions_.front());
    transactions_.pop_front();
    spare_.added.clear();
    spare_.deleted.clear();
}

void Keystore::cancelTransaction()
{
    KeyTransaction canceled = std::move(transactions_.front());
    transactions_.pop_front();
    // Displaced frames are restored first. Moving them out leaves their keys in the map, which the
    // second loop still asks whether an added key had overwritten something.
    for (auto& [key, displaced] : canceled.deleted)
        undoDisplacement(key, std::move(displaced));
    for (const Key& key : canceled.added)
        undoAddition(key, canceled.displaced(key));
}

// The canceled batch displaced `displaced` from the index. If a newer pending batch
// touched the key, that batch now displaced it (and restores it should it fail too);
// otherwise it goes back into the index.
void Keystore::undoDisplacement(const Key& key, Frame&& displaced)
{
    for (KeyTransaction& newer : transactions_) {
        if (newer.displaced(key) || newer.adds(key)) {
            // Say this batch changed a key from 1 to 2 and a newer one from 2 to 3. The newer
            // batch now remembers 1 instead of 2, and the index keeps 3.
            newer.deleted.insert_or_assign(key, std::move(displaced));
            return;
        }
    }
    if (!listener_) {
        index_.insert(std::move(displaced));
        return;
    }
    // Copied before the frame moves into the index, for the event that follows.
    Value value = copyOfValue(displaced);
    index_.insert(std::move(displaced));
    post(key, std::move(value));
}

// The canceled batch added the key. A newer pending batch that displaced the canceled
// frame must not restore it; a newer batch that added the key keeps it. Otherwise a
// key that was new with the canceled batch leaves the index.
void Keystore::undoAddition(const Key& key, bool overwrite)
{
    for (KeyTransaction& newer : transactions_) {
        if (newer.displaced(key)) {
            // A key that was new with the canceled batch has no earlier frame to return to, so the
            // newer batch forgets the canceled one. For an overwritten key, undoDisplacement has
            // already put the right frame there.
            if (!overwrite)
                newer.deleted.erase(key);
            return;
        }
        if (newer.adds(key))
            return;
    }
    if (!overwrite) {
        index_.remove(key);
        post(key, std::nullopt);
    }
}

std::size_t Keystore::clear()
{
    // Collected before the index is emptied, because the removals are reported afterwards.
    const std::vector<Key> keys = getKeys();
    index_.clear();
    encodedValues_ = {};
    for (const Key& key : keys)
        post(key, std::nullopt);
    deletedEntries_ = 0;
    return keys.size();
}

std::vector<Key> Keystore::getKeys() const
{
    std::vector<Key> keys;
    keys.reserve(index_.length());
    index_.forEach([&keys](const Frame& frame) { keys.push_back(frame.key); });
    return keys;
}

// The pointers lead into the index itself and hold only while it keeps these frames in place.
// Values still encoded are not decoded here.
std::vector<Frame*> Keystore::frames()
{
    std::vector<Frame*> frames;
    frames.reserve(index_.length());
    index_.forEach([&frames](Frame& frame) { frames.push_back(&frame); });
    return frames;
}

}  // namespace tarnel
