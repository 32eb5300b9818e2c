/*
 * Keeps an in-memory index and the box file in step. A write is encoded first, then applied to the
 * index, then written to the file; if the file write throws, the index change is undone and the
 * exception passed on. A single put takes a short path when the keystore allows it, while other
 * writes go through a keystore transaction. A successful write may end in a compaction. Reads are
 * answered by the keystore, and public operations on the data require the box to be open.
 */
#include "tarnel/box.h"

#include "backend/vm/storage_backend_vm.h"
#include "box/default_compaction_strategy.h"
#include "box/keystore.h"
#include "tarnel/tarnel.h"
#include "tarnel/tarnel_error.h"

#include <unordered_map>

namespace tarnel {

namespace {

// A key given twice keeps its first position and takes its last value, as in a map.
// Within one batch a key must occur once: the transaction remembers one displaced
// frame per key, and a failed write must restore the one that is in the file.
std::vector<std::pair<Key, Value>> asMapEntries(std::vector<std::pair<Key, Value>>&& entries)
{
    // Fewer than two entries cannot repeat a key, so the map is not built.
    if (entries.size() < 2)
        return std::move(entries);
    std::vector<std::pair<Key, Value>> unique;
    std::unordered_map<Key, std::size_t, KeyHash> positions;
    for (auto& [key, value] : entries) {
        // The position recorded is the one the entry is about to take in `unique`. The entries
        // a=1, b=2, a=3 become a=3, b=2: the second a finds position 0 and replaces only the value
        // there.
        const auto [position, inserted] = positions.try_emplace(key, unique.size());
        if (inserted)
            unique.emplace_back(std::move(key), std::move(value));
        else
            unique[position->second].second = std::move(value);
    }
    return unique;
}

}  // namespace

BoxImpl::BoxImpl(std::string name, TarnelImpl& engine, std::unique_ptr<StorageBackendVm> backend)
    : name_(std::move(name)), engine_(engine), backend_(std::move(backend)), keystore_(std::make_unique<Keystore>())
{
}

BoxImpl::~BoxImpl() = default;

void BoxImpl::initialize() { backend_->initialize(engine_.registry(), *keystore_); }

void BoxImpl::checkOpen() const
{
    if (!open_)
        throw TarnelError("Box has already been closed.");
}

const Value* BoxImpl::get(const Key& key) const
{
    checkOpen();
    return keystore_->getValue(key);
}

bool BoxImpl::containsKey(const Key& key) const
{
    checkOpen();
    return keystore_->containsKey(key);
}

std::vector<Key> BoxImpl::keys() const
{
    checkOpen();
    return keystore_->getKeys();
}

void BoxImpl::forEach(const std::function<void(const Key&, const Value&)>& visit) const
{
    checkOpen();
    keystore_->forEachValue(visit);
}

std::size_t BoxImpl::length() const
{
    checkOpen();
    return keystore_->length();
}

bool BoxImpl::put(const Key& key, Value value)
{
    checkOpen();
    key.checkEncodable();
    if (!keystore_->takesPutsAlone()) {
        std::vector<Frame> frames;
        frames.push_back(Frame::put(key, std::move(value)));
        // The transaction does not report whether the key was new, so the growth of the index
        // tells.
        const std::size_t lengthBefore = keystore_->length();
        write(std::move(frames));
        return keystore_->length() > lengthBefore;
    }
    // The batch path's list of frames and transaction cost more than the index
    // change itself, for what a put of one key needs undone after a failed write.
    keystore_->fetch(key);
    // Encoding must come first: beginPut moves the value away and needs the frame's offset and
    // length. It also means that an encoding error leaves the index untouched.
    const EncodedBatch encoded = backend_->encodePut(key, value);
    Keystore::PendingPut pending = keystore_->beginPut(key, std::move(value), static_cast<std::int64_t>(encoded.offset),
                                                       static_cast<std::uint32_t>(encoded.bytes.size()));
    try {
        backend_->writeFrames(encoded);
    } catch (...) {
        keystore_->cancelPut(key, pending);
        throw;
    }
    // Runs outside the try block, since by now the put is in the file and must not be undone if
    // compacting throws.
    performCompactionIfNeeded();
    return pending.added;
}

void BoxImpl::putAll(std::vector<std::pair<Key, Value>> entries)
{
    checkOpen();
    // Checks every key before anything changes, so one bad key rejects the whole batch.
    for (const auto& entry : entries)
        entry.first.checkEncodable();
    std::vector<Frame> frames;
    frames.reserve(entries.size());
    for (auto& [key, value] : asMapEntries(std::move(entries)))
        frames.push_back(Frame::put(std::move(key), std::move(value)));
    write(std::move(frames));
}

void BoxImpl::write(std::vector<Frame>&& frames)
{
    // Encoded while the frames still hold their values, because beginTransaction moves them into
    // the index.
    const EncodedBatch batch = backend_->encodeFrames(frames);
    // False means that the batch changed nothing, as when it is empty or only deletes absent keys,
    // so there is nothing to write.
    if (!keystore_->beginTransaction(std::move(frames)))
        return;
    try {
        backend_->writeFrames(batch);
    } catch (...) {
        keystore_->cancelTransaction();
        throw;
    }
    keystore_->commitTransaction();
    performCompactionIfNeeded();
}

std::size_t BoxImpl::clear()
{
    checkOpen();
    // The file goes first: if clearing it throws, the index still has its entries.
    backend_->clear();
    return keystore_->clear();
}

void BoxImpl::compact()
{
    checkOpen();
    if (keystore_->deletedEntries() == 0)
        return;
    backend_->compact(*keystore_);
    // Reached only when the compaction succeeded; after a throw the count stays, and a later write
    // can try again.
    keystore_->resetDeletedEntries();
}

void BoxImpl::performCompactionIfNeeded()
{
    if (defaultCompactionStrategy(keystore_->length(), keystore_->deletedEntries()))
        compact();
}

void BoxImpl::close()
{
    if (!open_)
        return;
    // Set before the teardown, so that a repeated close returns at once and other operations are
    // refused from here on.
    open_ = false;
    keystore_->close();
    keystore_->clear();
    engine_.unregisterBox(name_);
    backend_->close();
}

}  // namespace tarnel
