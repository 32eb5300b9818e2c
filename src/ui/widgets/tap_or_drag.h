#pragma once

#include "ui/controllers/time_source.h"
#include "ui/widgets/horizontal_drag.h"

#include <Qt>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// Tells a tap from a horizontal drag as touch toolkits do. A press becomes a tap once
// the pointer has stayed within the platform's drag distance for the press timeout, or
// when it is released before that; a press that moves further sideways first is a drag,
// and no tap comes of it. A press held past the timeout has been a tap and may still
// become a drag. The tap reports where the press came down and the modifier keys held
// at that moment.
class TapOrDrag {
public:
    using TapHandler = std::function<void(double x, Qt::KeyboardModifiers modifiers)>;

    static constexpr std::chrono::milliseconds kPressTimeout{100};

    // The timeout runs on `time`, which must outlive this object.
    TapOrDrag(TimeSource& time, TapHandler onTap);

    void press(double x, Qt::KeyboardModifiers modifiers);
    // What the move does to a drag; a move that starts the drag ends the wait for a tap.
    HorizontalDrag::Step move(double x);
    // Ends the press: a tap still waiting happens now. True when it was a drag.
    bool release();
    // Forgets the press: no tap and no end of a drag are reported.
    void cancel();

private:
    void recognise();

    TimeSource& time_;
    TapHandler onTap_;
    HorizontalDrag drag_;
    struct Press {
        double x = 0.0;
        Qt::KeyboardModifiers modifiers;
    };
    std::optional<Press> waiting_;  // a press not yet told apart
    std::unique_ptr<TimerHandle> timeout_;
};

}  // namespace orvanta
