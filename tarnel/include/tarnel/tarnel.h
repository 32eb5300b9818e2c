#pragma once

#include "tarnel/box.h"
#include "tarnel/file_system.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class BackendManager;
class TypeRegistryImpl;

// The box store's engine: a registry of open boxes below one home folder. A plain
// object, created once by its owner and handed down; creating it registers the
// built-in adapters (date-time with zone, date-time without zone, big integer).
// Every operation completes before it returns; failures throw.
class TarnelImpl {
public:
    explicit TarnelImpl(std::shared_ptr<FileSystem> fileSystem = makeNativeFileSystem());
    ~TarnelImpl();
    TarnelImpl(const TarnelImpl&) = delete;
    TarnelImpl& operator=(const TarnelImpl&) = delete;

    // Sets the home folder. Called once, before any box is opened.
    void init(std::string folder);

    // Opens the box of that name (lower-cased) or returns it when it is open already.
    // The reference stays valid for the life of the engine, also after the box is closed.
    BoxImpl& openBox(std::string_view name);
    // The open box of that name; TarnelError when none is open.
    BoxImpl& box(std::string_view name);
    bool isBoxOpen(std::string_view name) const;

    // Forgets an open box; called by the box's close.
    void unregisterBox(const std::string& name);

    const TypeRegistryImpl& registry() const { return *registry_; }

private:
    std::shared_ptr<FileSystem> fileSystem_;
    std::unique_ptr<TypeRegistryImpl> registry_;
    std::unique_ptr<BackendManager> backendManager_;
    std::optional<std::string> homePath_;
    std::map<std::string, std::unique_ptr<BoxImpl>, std::less<>> boxes_;
    // Closed boxes stay alive so that references handed out earlier fail cleanly.
    std::vector<std::unique_ptr<BoxImpl>> closedBoxes_;
};

}  // namespace tarnel
