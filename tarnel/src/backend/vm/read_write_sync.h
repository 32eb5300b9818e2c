#pragma once

#include <stdexcept>
#include <utility>

namespace tarnel {

// The ordering point of a box's file work. Writes run one after another in call
// order; a read-write task (clear, compaction, close) runs after everything asked for
// before it and before everything asked for after it; a failed task never blocks the
// next. Every task here runs to its end before the call returns, so call order is
// file order. A task that starts another file task of the same box from inside
// would break that order, and is refused.
class ReadWriteSync {
public:
    template <typename Task> decltype(auto) syncWrite(Task&& task) { return run(std::forward<Task>(task)); }
    template <typename Task> decltype(auto) syncReadWrite(Task&& task) { return run(std::forward<Task>(task)); }

private:
    template <typename Task> decltype(auto) run(Task&& task)
    {
        if (busy_)
            throw std::logic_error("A box file task was started from inside another one.");
        busy_ = true;
        struct Release {
            bool& busy;
            ~Release() { busy = false; }
        } release{busy_};
        return std::forward<Task>(task)();
    }

    bool busy_ = false;
};

}  // namespace tarnel
