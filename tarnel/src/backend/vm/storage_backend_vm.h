#pragma once

#include "backend/vm/read_write_sync.h"
#include "binary/binary_writer_impl.h"
#include "box/keystore.h"
#include "registry/type_registry_impl.h"
#include "tarnel/file_system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

// The files of one box.
struct BoxPaths {
    std::string folder;
    std::string boxFile;
    std::string lockFile;
    std::string compactionFile;
};

// Frames serialized for one write at a known file offset.
struct EncodedBatch {
    std::uint64_t offset;
    BinaryWriterImpl writer;
};

// The file side of one open box: appends frames, repairs a damaged tail when the box
// opens, rewrites the file without superseded frames, clears and closes it. It holds
// the box's lock from creation to close.
class StorageBackendVm {
public:
    StorageBackendVm(FileSystem& fileSystem, BoxPaths paths, std::unique_ptr<File> lock);
    ~StorageBackendVm();
    StorageBackendVm(const StorageBackendVm&) = delete;
    StorageBackendVm& operator=(const StorageBackendVm&) = delete;

    // Opens the box file; the write offset becomes its length.
    void open();
    // Parses the box file into the keystore and cuts a damaged tail away.
    void initialize(const TypeRegistryImpl& registry, Keystore& keystore);

    // Serializes frames to be written at the current end, setting each frame's length
    // and the offset it will have. Throws (changing nothing) for a value that cannot
    // be written.
    EncodedBatch encodeFrames(std::vector<Frame>& frames) const;
    // Appends an encoded batch. On failure the write offset stays where it was and
    // the bytes of the failed write are cut off again.
    void writeFrames(const EncodedBatch& batch);
    // Rewrites the box file with only these frames (copied as raw bytes) and gives
    // them their new offsets.
    void compact(std::vector<Frame*> frames);
    void clear();
    // Releases the files and deletes the lock file while still holding the lock.
    void close();

    std::uint64_t writeOffset() const { return writeOffset_; }
    bool isCompactionScheduled() const { return compactionScheduled_; }
    const BoxPaths& paths() const { return paths_; }

private:
    File& boxFile();
    void cutFailedWrite();
    std::unique_ptr<File> writeCompactionFile(std::vector<Frame*>& frames, std::uint64_t& newLength);

    FileSystem& fileSystem_;
    BoxPaths paths_;
    std::unique_ptr<File> lock_;
    std::unique_ptr<File> file_;
    const TypeRegistryImpl* registry_ = nullptr;
    ReadWriteSync sync_;
    std::uint64_t writeOffset_ = 0;
    // Bytes of a failed write may lie beyond the write offset and could not be cut
    // off yet; the next write cuts them first.
    bool tailDirty_ = false;
    bool compactionScheduled_ = false;
};

}  // namespace tarnel
