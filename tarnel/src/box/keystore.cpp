#include "box/keystore.h"

namespace tarnel {

void Keystore::post(const Key& key, std::optional<Value> value)
{
    if (listener_)
        listener_(BoxEvent{key, std::move(value)});
}

std::optional<Frame> Keystore::insert(Frame frame, bool notify)
{
    std::optional<BoxEvent> event;
    if (notify && listener_)
        event = BoxEvent{frame.key, frame.deleted ? std::nullopt : std::optional<Value>(frame.value)};
    const bool deletion = frame.deleted;
    std::optional<Frame> displaced = deletion ? index_.remove(frame.key) : index_.insert(std::move(frame));
    if (displaced)
        ++deletedEntries_;
    if (event && (!deletion || displaced))
        listener_(*event);
    return displaced;
}

Keystore::Index::Appender Keystore::load(std::size_t deletedEntries, std::size_t keys)
{
    deletedEntries_ = deletedEntries;
    Index::Appender appender(index_);
    index_.reserve(keys);
    return appender;
}

bool Keystore::beginTransaction(std::vector<Frame>&& frames)
{
    KeyTransaction transaction;
    for (Frame& frame : frames) {
        if (!frame.deleted)
            transaction.added.push_back(frame.key);
        if (auto displaced = insert(std::move(frame))) {
            Key key = displaced->key;
            transaction.deleted.insert_or_assign(std::move(key), std::move(*displaced));
        }
    }
    if (transaction.added.empty() && transaction.deleted.empty())
        return false;
    transactions_.push_back(std::move(transaction));
    return true;
}

void Keystore::commitTransaction() { transactions_.pop_front(); }

void Keystore::cancelTransaction()
{
    KeyTransaction canceled = std::move(transactions_.front());
    transactions_.pop_front();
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
            newer.deleted.insert_or_assign(key, std::move(displaced));
            return;
        }
    }
    std::optional<Value> value = displaced.value;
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
    const std::vector<Key> keys = getKeys();
    index_.clear();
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

std::vector<Frame*> Keystore::frames()
{
    std::vector<Frame*> frames;
    frames.reserve(index_.length());
    index_.forEach([&frames](Frame& frame) { frames.push_back(&frame); });
    return frames;
}

}  // namespace tarnel
