#pragma once

namespace orvanta {

// The gate every reader of user files asks first. On the desktop access is never
// refused; callers still treat a refusal as a quiet "nothing".
class AndroidFilePermissionService {
public:
    bool ensureAudioReadAccess() const { return true; }
};

}  // namespace orvanta
