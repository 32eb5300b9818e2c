#pragma once

#include "backend/vm/read_write_sync.h"
#include "binary/binary_writer_impl.h"
#include "box/keystore.h"
#include "io/buffered_file_writer.h"
#include "registry/type_registry_impl.h"
#include "tarnel/file_system.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnel {

// The files of one box.
struct BoxPaths {
    std::string folder;
    std::string boxFile;
    std::string lockFile;
    std::string compactionFile;
    // Receives what a repair cuts off when usable frames were behind the damage.
    std::string damagedFile;
};

// What an interrupted compaction left behind, settled once the box file has been read.
enum class CompactionLeftover {
    none,
    // Beside the box file: never complete, deleted.
    stale,
    // In place of the box file: it is the box, moved to the box file's name.
    restore,
};

// Frames serialized for one write at a known file offset; the bytes stay valid until
// the next batch is encoded.
struct EncodedBatch {
    std::uint64_t offset;
    std::span<const std::uint8_t> bytes;
};

// The file side of one open box: appends frames, repairs a damaged tail when the box
// opens, rewrites the file without superseded frames, clears and closes it. It holds
// the box's lock from creation to close.
class StorageBackendVm {
public:
    StorageBackendVm(FileSystem& fileSystem, BoxPaths paths, std::unique_ptr<File> lock,
                     CompactionLeftover leftover = CompactionLeftover::none);
    ~StorageBackendVm();
    StorageBackendVm(const StorageBackendVm&) = delete;
    StorageBackendVm& operator=(const StorageBackendVm&) = delete;

    // Opens the box file (the compaction file when it is to be restored); the write
    // offset becomes its length.
    void open();
    // Parses the box file into the keystore; only when that succeeded, settles the
    // compaction leftover, cuts a damaged tail away and empties the lock file, so a
    // failed open changes no file.
    void initialize(const TypeRegistryImpl& registry, Keystore& keystore);

    // Serializes frames to be written at the current end, setting each frame's length
    // and the offset it will have. Throws (changing nothing) for a value that cannot
    // be written.
    EncodedBatch encodeFrames(std::vector<Frame>& frames);
    // Serializes the one frame of a put to be written at the current end: the batch's
    // offset and size are the frame's. Throws (changing nothing) like encodeFrames.
    EncodedBatch encodePut(const Key& key, const Value& value);
    // Appends an encoded batch. On failure the write offset stays where it was and
    // the bytes of the failed write are cut off again.
    void writeFrames(const EncodedBatch& batch);
    // Rewrites the box file with only the keystore's frames (copied as raw bytes) and
    // gives them their new offsets.
    void compact(Keystore& keystore);
    void clear();
    // Releases the files and deletes the lock file while still holding the lock.
    void close();

    bool isCompactionScheduled() const { return compactionScheduled_; }

private:
    File& boxFile();
    // The batch buffer, emptied for the next batch.
    BinaryWriterImpl& emptyWriter();
    void settleLeftover();
    void keepDamagedTail(std::uint64_t end);
    bool holdsUsableFrame(std::span<const std::uint8_t> tail) const;
    void cutFailedWrite();
    // A live frame's place in the box file, held apart from the frame: sorting these
    // by offset reads no frame, which would cost a cache miss per comparison.
    struct LiveFrame {
        std::uint64_t offset;
        std::uint32_t length;
        Frame* frame;
    };
    void gatherInFileOrder(Keystore& keystore);
    std::unique_ptr<File> writeCompactionFile(std::uint64_t& newLength);
    void syncFolderAfterCompaction();

    FileSystem& fileSystem_;
    BoxPaths paths_;
    std::unique_ptr<File> lock_;
    CompactionLeftover leftover_;
    std::unique_ptr<File> file_;
    const TypeRegistryImpl* registry_ = nullptr;
    // One buffer serves every batch: nothing stays in it from one write to the next.
    std::unique_ptr<BinaryWriterImpl> writer_;
    ReadWriteSync sync_;
    std::uint64_t writeOffset_ = 0;
    // Bytes of a failed write may lie beyond the write offset and could not be cut
    // off yet; the next write cuts them first.
    bool tailDirty_ = false;
    bool compactionScheduled_ = false;
    // Room for the live frames of a compaction and for the bytes of its writes, kept
    // from one to the next: a large box would otherwise touch megabytes of fresh memory
    // each time, at a page fault per page.
    std::vector<Frame*> gathered_;
    std::vector<LiveFrame> live_;
    std::vector<LiveFrame> sortScratch_;
    BufferedFileWriter::Buffer writeBuffer_;
};

}  // namespace tarnel
