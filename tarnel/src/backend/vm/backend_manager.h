#pragma once

#include "backend/vm/storage_backend_vm.h"
#include "tarnel/file_system.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnel {

// Finds, cleans up and opens the files of a box below the home folder.
class BackendManager {
public:
#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif

    explicit BackendManager(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    // The paths of the box's files; a trailing separator of the folder is dropped.
    static BoxPaths pathsFor(const std::string& name, std::string folder);

    // Takes the box's lock before any of its files is touched, then settles which box
    // file to use and opens it. A failure touches no file of the box beyond creating
    // a missing lock file or folder.
    // A damaged tail is always repaired (crash recovery is always on).
    std::unique_ptr<StorageBackendVm> open(const std::string& name, const std::optional<std::string>& folder);
    // Which file holds the box: the box file, whose interrupted compaction's file is to
    // be dropped; else the compaction file, to be restored under the box file's name;
    // else a new empty box file. The clean-up itself waits until the box has been read
    // (StorageBackendVm::initialize), so that a failed open changes no file.
    CompactionLeftover findTarnelFileAndCleanUp(const BoxPaths& paths);

private:
    FileSystem& fileSystem_;
};

}  // namespace tarnel
