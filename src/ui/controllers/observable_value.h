#pragma once

#include "utils/guard.h"

#include <functional>
#include <utility>
#include <vector>

namespace orvanta {

// A value that tells its listeners, synchronously and in registration order, when it
// is given a different value. Records (shared pointers) compare by identity.
template <typename T>
class ObservableValue {
public:
    using ListenerId = int;

    explicit ObservableValue(T initial) : _value(std::move(initial)) {}
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    const T& value() const { return _value; }

    void set(T value)
    {
        if (_disposed || value == _value)
            return;
        _value = std::move(value);
        notify();
    }

    ListenerId addListener(std::function<void()> listener)
    {
        if (_disposed)
            return -1;
        _listeners.emplace_back(++_lastId, std::move(listener));
        return _lastId;
    }

    void removeListener(ListenerId id)
    {
        std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
    }

    // Afterwards the value no longer changes and nobody is told anything.
    void dispose()
    {
        _disposed = true;
        _listeners.clear();
    }

private:
    void notify()
    {
        // A listener may add or remove listeners; those run from the next change on.
        const auto listeners = _listeners;
        for (const auto& [id, listener] : listeners) {
            if (_disposed)
                return;
            guarded(listener);
        }
    }

    T _value;
    std::vector<std::pair<ListenerId, std::function<void()>>> _listeners;
    ListenerId _lastId = 0;
    bool _disposed = false;
};

}  // namespace orvanta
