#include "backend/vm/storage_backend_vm.h"

#include "binary/binary_reader_impl.h"
#include "crypto/crc32.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"
#include "io/frame_io_helper.h"
#include "tarnel/tarnel_error.h"
#include "util/little_endian.h"
#include "util/radix_sort.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace tarnel {

namespace {

const char* const kUnexpectedEof = "Could not compact box: Unexpected EOF.";

// How many frames ahead a walk over frames scattered through memory asks for the next ones.
constexpr std::size_t kFetchAhead = 16;

// A batch buffer grown beyond this (a large import) is not kept for the next batch.
constexpr std::size_t kLargestKeptBuffer = 1 << 20;

// Whether raw bytes read back for a frame are still exactly a valid frame of that length.
bool isIntactFrame(const std::uint8_t* bytes, std::uint32_t length)
{
    return length >= 8 && loadLittleEndian32(bytes) == length &&
           loadLittleEndian32(bytes + length - 4) == Crc32::compute(bytes, 0, length - 4);
}

}  // namespace

StorageBackendVm::StorageBackendVm(FileSystem& fileSystem, BoxPaths paths, std::unique_ptr<File> lock,
                                   CompactionLeftover leftover)
    : fileSystem_(fileSystem), paths_(std::move(paths)), lock_(std::move(lock)), leftover_(leftover)
{
}

StorageBackendVm::~StorageBackendVm() = default;

File& StorageBackendVm::boxFile()
{
    if (!file_)
        throw TarnelError("Box has already been closed.");
    return *file_;
}

void StorageBackendVm::open()
{
    const bool restoring = leftover_ == CompactionLeftover::restore;
    file_ = fileSystem_.open(restoring ? paths_.compactionFile : paths_.boxFile,
                             restoring ? OpenMode::read : OpenMode::readWrite);
    writeOffset_ = file_->size();
}

void StorageBackendVm::initialize(const TypeRegistryImpl& registry, Keystore& keystore)
{
    registry_ = &registry;
    const std::int64_t end = FrameIoHelper::framesFromFile(boxFile(), keystore, registry);
    settleLeftover();
    if (end != -1) {
        std::cerr << "Recovering corrupted box." << std::endl;
        keepDamagedTail(static_cast<std::uint64_t>(end));
        boxFile().truncate(static_cast<std::uint64_t>(end));
        writeOffset_ = static_cast<std::uint64_t>(end);
    }
    // Whatever an earlier holder left in the lock file means nothing to this one. An
    // empty one is left alone: opening writes nothing that needs no writing.
    if (lock_->size() != 0)
        lock_->truncate(0);
}

// A crash leaves at most one cut frame at the end. Usable frames behind the first
// unusable one mean damage inside the file instead: cutting the file there would
// destroy records that were written. They are copied to a file beside the box
// (appended, never replaced) before the cut, as far as that is possible.
void StorageBackendVm::keepDamagedTail(std::uint64_t end)
{
    try {
        File& file = boxFile();
        const std::uint64_t size = file.size();
        std::vector<std::uint8_t> tail(size - end);
        tail.resize(file.readAt(end, tail.data(), tail.size()));
        if (!holdsUsableFrame(tail))
            return;
        auto rescue = fileSystem_.open(paths_.damagedFile, OpenMode::readWrite);
        rescue->writeAt(rescue->size(), tail.data(), tail.size());
        rescue->sync();
    } catch (const std::exception& error) {
        std::cerr << "Could not keep the damaged part of " << paths_.boxFile << ": " << error.what() << std::endl;
    }
}

bool StorageBackendVm::holdsUsableFrame(std::span<const std::uint8_t> tail) const
{
    BinaryReaderImpl reader(tail, *registry_);
    for (std::size_t start = 1; start + 8 <= tail.size(); ++start) {
        reader.seek(start);
        if (reader.checkFrame())
            return true;
    }
    return false;
}

void StorageBackendVm::settleLeftover()
{
    switch (leftover_) {
    case CompactionLeftover::none:
        break;
    case CompactionLeftover::stale:
        fileSystem_.remove(paths_.compactionFile);
        break;
    case CompactionLeftover::restore:
        std::cerr << "Restoring compacted file." << std::endl;
        fileSystem_.rename(paths_.compactionFile, paths_.boxFile);
        file_ = fileSystem_.open(paths_.boxFile, OpenMode::readWrite);
        break;
    }
    leftover_ = CompactionLeftover::none;
}

BinaryWriterImpl& StorageBackendVm::emptyWriter()
{
    if (!writer_ || writer_->toBytes().size() > kLargestKeptBuffer)
        writer_ = std::make_unique<BinaryWriterImpl>(*registry_);
    writer_->clear();
    return *writer_;
}

EncodedBatch StorageBackendVm::encodeFrames(std::vector<Frame>& frames)
{
    BinaryWriterImpl& writer = emptyWriter();
    std::uint64_t offset = writeOffset_;
    for (Frame& frame : frames) {
        offset += writer.writeFrame(frame);
        frame.offset = static_cast<std::int64_t>(offset - frame.length);
    }
    return EncodedBatch{writeOffset_, writer.toBytes()};
}

EncodedBatch StorageBackendVm::encodePut(const Key& key, const Value& value)
{
    BinaryWriterImpl& writer = emptyWriter();
    writer.writePutFrame(key, value);
    return EncodedBatch{writeOffset_, writer.toBytes()};
}

void StorageBackendVm::writeFrames(const EncodedBatch& batch)
{
    sync_.syncWrite([&] {
        if (batch.offset != writeOffset_)
            throw std::logic_error("A batch was encoded for another write offset.");
        File& file = boxFile();
        if (tailDirty_)
            cutFailedWrite();
        const auto bytes = batch.bytes;
        try {
            file.writeAt(writeOffset_, bytes.data(), bytes.size());
        } catch (...) {
            // Left in place, the start of a failed batch could be read as valid
            // frames at the next open once a shorter write lands in front of it.
            tailDirty_ = true;
            try {
                cutFailedWrite();
            } catch (...) {
            }
            throw;
        }
        writeOffset_ += bytes.size();
    });
}

void StorageBackendVm::cutFailedWrite()
{
    boxFile().truncate(writeOffset_);
    tailDirty_ = false;
}

// The live frames sorted by their place in the old file, into live_.
void StorageBackendVm::gatherInFileOrder(Keystore& keystore)
{
    keystore.framesInAnyOrder(gathered_);
    live_.clear();
    live_.reserve(gathered_.size());
    std::uint64_t lastOffset = 0;
    for (std::size_t i = 0; i < gathered_.size(); ++i) {
        // The frames lie scattered through memory: each is fetched ahead of its turn.
        if (i + kFetchAhead < gathered_.size())
            __builtin_prefetch(&gathered_[i + kFetchAhead]->offset);
        Frame* frame = gathered_[i];
        // Frames still waiting to be written are appended after the compaction.
        if (frame->offset >= 0) {
            live_.push_back({static_cast<std::uint64_t>(frame->offset), frame->length, frame});
            lastOffset = std::max(lastOffset, live_.back().offset);
        }
    }
    radixSort(live_, sortScratch_, lastOffset, [](const LiveFrame& frame) { return frame.offset; });
}

std::unique_ptr<File> StorageBackendVm::writeCompactionFile(std::uint64_t& newLength)
{
    auto compacted = fileSystem_.open(paths_.compactionFile, OpenMode::createTruncate);
    // A small box needs no full-size buffer: fresh memory is costly, and the volume
    // slider compacts a one-frame box every few dozen puts.
    BufferedFileReader reader(boxFile(), 0,
                              std::min<std::uint64_t>(BufferedFileReader::kDefaultBufferSize, writeOffset_));
    BufferedFileWriter writer(*compacted, writeBuffer_, writeOffset_);
    for (LiveFrame& live : live_) {
        if (live.offset < reader.offset() || !reader.skip(live.offset - reader.offset()))
            throw TarnelError(kUnexpectedEof);
        if (reader.loadBytes(live.length) < live.length)
            throw TarnelError(kUnexpectedEof);
        const std::uint8_t* bytes = reader.take(live.length);
        if (isIntactFrame(bytes, live.length)) {
            writer.write(bytes, live.length);
        } else {
            // The file changed under us since the frame was read or written; copying
            // it would make the next open cut the box there. Memory has the value.
            BinaryWriterImpl encoder(*registry_);
            live.length = encoder.writeFrame(*live.frame);
            writer.write(encoder.toBytes().data(), encoder.toBytes().size());
        }
    }
    writer.flush();
    // The new file must be on the device before its name replaces the old one.
    compacted->sync();
    newLength = writer.written();
    return compacted;
}

void StorageBackendVm::compact(Keystore& keystore)
{
    if (compactionScheduled_)
        return;
    compactionScheduled_ = true;
    sync_.syncReadWrite([&] {
        gatherInFileOrder(keystore);
        std::uint64_t newLength = 0;
        std::unique_ptr<File> compacted;
        try {
            compacted = writeCompactionFile(newLength);
            fileSystem_.rename(paths_.compactionFile, paths_.boxFile);
        } catch (...) {
            // The old box file was never closed and stays in use. An incomplete
            // compaction file only takes space (the disk may be full): remove it.
            compacted.reset();
            try {
                fileSystem_.remove(paths_.compactionFile);
            } catch (...) {
            }
            throw;
        }
        // From here the box's name refers to the new file; the old handle must go.
        fileSystem_.closeReplaced(std::exchange(file_, std::move(compacted)));
        writeOffset_ = newLength;
        tailDirty_ = false;
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < live_.size(); ++i) {
            // In file order the frames lie scattered through memory, as when gathered.
            if (i + kFetchAhead < live_.size())
                __builtin_prefetch(&live_[i + kFetchAhead].frame->offset, 1);
            live_[i].frame->offset = static_cast<std::int64_t>(offset);
            offset += live_[i].length;
        }
        compactionScheduled_ = false;
        syncFolderAfterCompaction();
    });
}

// The new file is complete and in use. A folder that could not be flushed puts only the
// rename at risk in a crash, and puts are never forced onto the device anyway: no reason
// to fail the put whose record is in the file, nor to stop compacting.
void StorageBackendVm::syncFolderAfterCompaction()
{
    try {
        fileSystem_.syncDirectory(paths_.folder);
    } catch (const std::exception& error) {
        std::cerr << "Could not flush the folder after compacting " << paths_.boxFile << ": " << error.what()
                  << std::endl;
    }
}

void StorageBackendVm::clear()
{
    sync_.syncReadWrite([&] {
        boxFile().truncate(0);
        writeOffset_ = 0;
        tailDirty_ = false;
    });
}

void StorageBackendVm::close()
{
    sync_.syncReadWrite([&] {
        file_.reset();
        // Deleted before the lock is released: an opener that took the lock on this
        // file in the meantime sees that its name is gone and takes a fresh one.
        try {
            fileSystem_.remove(paths_.lockFile);
        } catch (...) {
            lock_.reset();
            throw;
        }
        lock_.reset();
    });
}

}  // namespace tarnel
