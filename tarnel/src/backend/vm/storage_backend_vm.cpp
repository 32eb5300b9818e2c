#include "backend/vm/storage_backend_vm.h"

#include "crypto/crc32.h"
#include "io/buffered_file_reader.h"
#include "io/buffered_file_writer.h"
#include "io/frame_io_helper.h"
#include "tarnel/tarnel_error.h"

#include <algorithm>
#include <iostream>

namespace tarnel {

namespace {

const char* const kUnexpectedEof = "Could not compact box: Unexpected EOF.";

// Whether raw bytes read back for a frame are still exactly a valid frame of that length.
bool isIntactFrame(const std::uint8_t* bytes, std::uint32_t length)
{
    const auto field = [bytes](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    return length >= 8 && field(0) == length && field(length - 4) == Crc32::compute(bytes, 0, length - 4);
}

}  // namespace

StorageBackendVm::StorageBackendVm(FileSystem& fileSystem, BoxPaths paths, std::unique_ptr<File> lock)
    : fileSystem_(fileSystem), paths_(std::move(paths)), lock_(std::move(lock))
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
    file_ = fileSystem_.open(paths_.boxFile, OpenMode::readWrite);
    writeOffset_ = file_->size();
}

void StorageBackendVm::initialize(const TypeRegistryImpl& registry, Keystore& keystore)
{
    registry_ = &registry;
    const std::int64_t end = FrameIoHelper::framesFromFile(boxFile(), keystore, registry);
    if (end == -1)
        return;
    std::cerr << "Recovering corrupted box." << std::endl;
    boxFile().truncate(static_cast<std::uint64_t>(end));
    writeOffset_ = static_cast<std::uint64_t>(end);
}

EncodedBatch StorageBackendVm::encodeFrames(std::vector<Frame>& frames) const
{
    EncodedBatch batch{writeOffset_, BinaryWriterImpl(*registry_)};
    std::uint64_t offset = writeOffset_;
    for (Frame& frame : frames) {
        offset += batch.writer.writeFrame(frame);
        frame.offset = static_cast<std::int64_t>(offset - frame.length);
    }
    return batch;
}

void StorageBackendVm::writeFrames(const EncodedBatch& batch)
{
    sync_.syncWrite([&] {
        if (batch.offset != writeOffset_)
            throw std::logic_error("A batch was encoded for another write offset.");
        File& file = boxFile();
        if (tailDirty_)
            cutFailedWrite();
        const auto bytes = batch.writer.toBytes();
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

std::unique_ptr<File> StorageBackendVm::writeCompactionFile(std::vector<Frame*>& frames, std::uint64_t& newLength)
{
    auto compacted = fileSystem_.open(paths_.compactionFile, OpenMode::createTruncate);
    BufferedFileReader reader(boxFile());
    BufferedFileWriter writer(*compacted);
    for (Frame* frame : frames) {
        if (frame->offset < 0)
            continue;
        const auto offset = static_cast<std::uint64_t>(frame->offset);
        if (offset < reader.offset() || !reader.skip(offset - reader.offset()))
            throw TarnelError(kUnexpectedEof);
        if (reader.loadBytes(frame->length) < frame->length)
            throw TarnelError(kUnexpectedEof);
        const std::uint8_t* bytes = reader.take(frame->length);
        if (isIntactFrame(bytes, frame->length)) {
            writer.write(bytes, frame->length);
        } else {
            // The file changed under us since the frame was read or written; copying
            // it would make the next open cut the box there. Memory has the value.
            BinaryWriterImpl encoder(*registry_);
            encoder.writeFrame(*frame);
            writer.write(encoder.toBytes().data(), encoder.toBytes().size());
        }
    }
    writer.flush();
    // The new file must be on the device before its name replaces the old one.
    compacted->sync();
    newLength = writer.written();
    return compacted;
}

void StorageBackendVm::compact(std::vector<Frame*> frames)
{
    if (compactionScheduled_)
        return;
    compactionScheduled_ = true;
    sync_.syncReadWrite([&] {
        std::sort(frames.begin(), frames.end(), [](const Frame* a, const Frame* b) { return a->offset < b->offset; });
        std::uint64_t newLength = 0;
        std::unique_ptr<File> compacted;
        try {
            compacted = writeCompactionFile(frames, newLength);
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
        file_ = std::move(compacted);
        writeOffset_ = newLength;
        tailDirty_ = false;
        std::uint64_t offset = 0;
        for (Frame* frame : frames) {
            if (frame->offset < 0)
                continue;
            frame->offset = static_cast<std::int64_t>(offset);
            offset += frame->length;
        }
        fileSystem_.syncDirectory(paths_.folder);
        compactionScheduled_ = false;
    });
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
