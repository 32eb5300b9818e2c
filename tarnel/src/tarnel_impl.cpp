/*
 * Keeps the registry of open boxes, keyed by lower-case name, so that names differing only in
 * ASCII case share one box. After init has set the folder and backend manager, openBox creates and
 * registers a box; box and isBoxOpen only look it up, and unregisterBox takes it out again.
 */
#include "tarnel/tarnel.h"

#include "adapters/built_in_adapters.h"
#include "backend/vm/backend_manager.h"
#include "registry/type_registry_impl.h"
#include "tarnel/tarnel_error.h"

#include <algorithm>

namespace tarnel {

namespace {

std::string lowerCase(std::string_view name)
{
    // Only A to Z change; the bytes of non-ASCII UTF-8 characters pass through whatever the
    // locale.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace

TarnelImpl::TarnelImpl(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)), registry_(std::make_unique<TypeRegistryImpl>())
{
    registerBuiltInAdapters(*registry_);
}

TarnelImpl::~TarnelImpl() = default;

void TarnelImpl::init(std::string folder)
{
    homePath_ = std::move(folder);
    backendManager_ = std::make_unique<BackendManager>(*fileSystem_);
}

BoxImpl& TarnelImpl::openBox(std::string_view name)
{
    const std::string lower = lowerCase(name);
    // An open box is returned before the check for init, so opening it again touches no file.
    if (auto open = boxes_.find(lower); open != boxes_.end())
        return *open->second;
    if (!backendManager_)
        throw TarnelError("You need to initialize Tarnel or provide a path to store the box.");
    // A failed open releases what it took (the lock among it) and deletes nothing.
    auto box = std::make_unique<BoxImpl>(lower, *this, backendManager_->open(lower, homePath_));
    // Runs before the box is registered: if it throws, the name stays free and a later openBox
    // starts afresh.
    box->initialize();
    return *boxes_.emplace(lower, std::move(box)).first->second;
}

BoxImpl& TarnelImpl::box(std::string_view name)
{
    const auto open = boxes_.find(lowerCase(name));
    if (open == boxes_.end())
        throw TarnelError("Box not found. Did you forget to call Tarnel.openBox()?");
    return *open->second;
}

bool TarnelImpl::isBoxOpen(std::string_view name) const { return boxes_.contains(lowerCase(name)); }

// Expects the name already in lower case, as boxes_ stores it; an unknown name is ignored.
void TarnelImpl::unregisterBox(const std::string& name)
{
    const auto open = boxes_.find(name);
    if (open == boxes_.end())
        return;
    // Moved aside rather than destroyed, so references handed out by openBox still point to a live
    // object after the name is freed.
    closedBoxes_.push_back(std::move(open->second));
    boxes_.erase(open);
}

}  // namespace tarnel
