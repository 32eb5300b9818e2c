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
    // The box file to use: an interrupted compaction's file is dropped while the box
    // file exists, restored when it is the only one left; else a new empty box file.
    std::string findTarnelFileAndCleanUp(const BoxPaths& paths);

private:
    FileSystem& fileSystem_;
};

}  // namespace tarnel
