/*
 * Turns a box name and a folder into an opened storage backend. The paths come first, then the
 * folder, the lock and the choice between box and compaction file, which the backend acts on when
 * it opens.
 */
#include "backend/vm/backend_manager.h"

#include "tarnel/tarnel_error.h"


namespace tarnel {

BoxPaths BackendManager::pathsFor(const std::string& name, std::string folder)
{
    if (!folder.empty() && folder.back() == kSeparator)
        folder.pop_back();
    // Folder "/data/" and name "notes" give "/data/notes.tarnel" and its siblings.
    const std::string base = folder + kSeparator + name;
    return BoxPaths{folder, base + ".tarnel", base + ".lock", base + ".tarnelc", base + ".tarnel.damaged"};
}

std::unique_ptr<StorageBackendVm> BackendManager::open(const std::string& name,
                                                       const std::optional<std::string>& folder)
{
    if (!folder)
        throw TarnelError("You need to initialize Tarnel or provide a path to store the box.");
    const BoxPaths paths = pathsFor(name, *folder);
    if (!fileSystem_.exists(paths.folder))
        fileSystem_.createDirectories(paths.folder);
    // Held before looking for files, because another holder's compaction could rename them between
    // the two checks.
    auto lock = fileSystem_.openLocked(paths.lockFile);
    const CompactionLeftover leftover = findTarnelFileAndCleanUp(paths);
    auto backend = std::make_unique<StorageBackendVm>(fileSystem_, paths, std::move(lock), leftover);
    backend->open();
    return backend;
}

CompactionLeftover BackendManager::findTarnelFileAndCleanUp(const BoxPaths& paths)
{
    const bool compactionFileExists = fileSystem_.exists(paths.compactionFile);
    // The box file wins when both exist: compaction renames its file only once complete, so a
    // leftover beside the box may be cut short.
    if (fileSystem_.exists(paths.boxFile))
        return compactionFileExists ? CompactionLeftover::stale : CompactionLeftover::none;
    return compactionFileExists ? CompactionLeftover::restore : CompactionLeftover::none;
}

}  // namespace tarnel
