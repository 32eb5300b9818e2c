#pragma once

#include <QWidget>

#include <array>

class QBoxLayout;

namespace orvanta {

class SlotPanel;

// The three slot panels of the player page, each with a 4-pixel margin: stacked with
// slot 1 on top while the area is narrower than 1100 pixels, side by side in equal
// thirds, aligned at their tops, from 1100 pixels on. The area's own width is the
// width available to it.
class SlotArea : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSideBySideWidth = 1100;
    static constexpr int kPanelMargin = 4;

    explicit SlotArea(QWidget* parent = nullptr);

    // Slot numbers 1, 2 and 3.
    SlotPanel* panel(int slot) const { return panels_.at(static_cast<std::size_t>(slot - 1)); }
    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
    std::array<SlotPanel*, 3> panels_{};
};

}  // namespace orvanta
