#pragma once

#include <optional>

namespace orvanta {

// Tells a press that stays put from a horizontal drag: the drag starts once the pointer
// has moved further sideways than the platform's drag distance; vertical movement
// does not count.
class HorizontalDrag {
public:
    enum class Step {
        none,     // no press, or still within the drag distance
        started,  // this move started the drag
        moved,    // a move of a running drag
    };

    void press(double x);
    Step move(double x);
    // Ends the press; true when it was a drag.
    bool release();
    // Forgets the press without reporting an end.
    void cancel();

    bool isPressed() const { return pressX_.has_value(); }
    bool isDragging() const { return dragging_; }

private:
    std::optional<double> pressX_;
    bool dragging_ = false;
};

}  // namespace orvanta
