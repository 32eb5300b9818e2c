#include "backend/vm/backend_manager.h"

#include "tarnel/tarnel_error.h"

#include <iostream>

namespace tarnel {

BoxPaths BackendManager::pathsFor(const std::string& name, std::string folder)
{
    if (!folder.empty() && folder.back() == kSeparator)
        folder.pop_back();
    const std::string base = folder + kSeparator + name;
    return BoxPaths{folder, base + ".tarnel", base + ".lock", base + ".tarnelc"};
}

std::unique_ptr<StorageBackendVm> BackendManager::open(const std::string& name,
                                                       const std::optional<std::string>& folder)
{
    if (!folder)
        throw TarnelError("You need to initialize Tarnel or provide a path to store the box.");
    const BoxPaths paths = pathsFor(name, *folder);
    if (!fileSystem_.exists(paths.folder))
        fileSystem_.createDirectories(paths.folder);
    auto lock = fileSystem_.openLocked(paths.lockFile);
    findTarnelFileAndCleanUp(paths);
    auto backend = std::make_unique<StorageBackendVm>(fileSystem_, paths, std::move(lock));
    backend->open();
    return backend;
}

std::string BackendManager::findTarnelFileAndCleanUp(const BoxPaths& paths)
{
    if (fileSystem_.exists(paths.boxFile)) {
        if (fileSystem_.exists(paths.compactionFile))
            fileSystem_.remove(paths.compactionFile);
    } else if (fileSystem_.exists(paths.compactionFile)) {
        std::cerr << "Restoring compacted file." << std::endl;
        fileSystem_.rename(paths.compactionFile, paths.boxFile);
    } else {
        fileSystem_.open(paths.boxFile, OpenMode::readWrite);
    }
    return paths.boxFile;
}

}  // namespace tarnel
