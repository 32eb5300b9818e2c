/*
 * Checks a layout that fills lines from left to right and wraps to the next line when the width
 * runs out. The fixture puts four boxes of known sizes into a container, and arrangeAt lays them
 * out at a given width and returns where they ended up. Most tests call the layout directly,
 * without showing a window; the last one puts it below a parent layout.
 */
#include "ui/widgets/flow_layout.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace orvanta {
namespace {

// A widget that prefers a size but can be made narrower.
class Box : public QWidget {
public:
    Box(QSize preferred, QWidget* parent) : QWidget(parent), preferred_(preferred)
    {
        // Preferred lets the layout narrow a box down to its minimum of 20 pixels, while Fixed
        // keeps its height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return preferred_; }
    QSize minimumSizeHint() const override { return {20, preferred_.height()}; }

private:
    QSize preferred_;
};

// Four boxes of different sizes, 12 pixels apart in a line and 8 between lines.
class FlowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout_ = new FlowLayout(12, 8, &container_);
        for (const QSize size : {QSize(100, 40), QSize(80, 20), QSize(120, 30), QSize(60, 40)}) {
            auto* box = new Box(size, &container_);
            layout_->addWidget(box);
            boxes_.push_back(box);
        }
    }

    std::vector<QRect> arrangeAt(int width)
    {
        // Setting the geometry places the boxes at once, so no events have to be processed before
        // reading them.
        layout_->setGeometry(QRect(0, 0, width, layout_->heightForWidth(width)));
        std::vector<QRect> placed;
        for (const QWidget* box : boxes_)
            placed.push_back(box->geometry());
        return placed;
    }

    QWidget container_;
    FlowLayout* layout_ = nullptr;
    std::vector<QWidget*> boxes_;
};

TEST_F(FlowLayoutTest, WrapsAndCentresItemsVerticallyInTheirLine)
{
    struct Case {
        int width;
        int height;
        std::vector<QRect> geometry;
    };
    const Case cases[] = {
        // Everything fits into one line 40 high.
        {500, 40, {{0, 0, 100, 40}, {112, 10, 80, 20}, {204, 5, 120, 30}, {336, 0, 60, 40}}},
        // The exact width of one line.
        {396, 40, {{0, 0, 100, 40}, {112, 10, 80, 20}, {204, 5, 120, 30}, {336, 0, 60, 40}}},
        // One pixel less: the last box starts a new line.
        {395, 88, {{0, 0, 100, 40}, {112, 10, 80, 20}, {204, 5, 120, 30}, {0, 48, 60, 40}}},
        {300, 88, {{0, 0, 100, 40}, {112, 10, 80, 20}, {0, 53, 120, 30}, {132, 48, 60, 40}}},
        // One box per line; a box wider than the line is narrowed to it.
        {110, 154, {{0, 0, 100, 40}, {0, 48, 80, 20}, {0, 76, 110, 30}, {0, 114, 60, 40}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_->heightForWidth(c.width), c.height) << c.width;
        EXPECT_EQ(arrangeAt(c.width), c.geometry) << c.width;
    }
}

TEST_F(FlowLayoutTest, HiddenItemsTakeNoSpace)
{
    // The container is never shown here, so no box is visible; only the one hidden explicitly may
    // be left out, and its spacing goes with it.
    boxes_[1]->hide();
    EXPECT_EQ(arrangeAt(500)[2], QRect(112, 5, 120, 30));
    EXPECT_EQ(layout_->sizeHint(), QSize(100 + 12 + 120 + 12 + 60, 40));
}

TEST_F(FlowLayoutTest, SizesAndMargins)
{
    EXPECT_EQ(layout_->sizeHint(), QSize(396, 40)) << "one line";
    EXPECT_EQ(layout_->minimumSize(), QSize(20, 40)) << "the largest item minimum";
    layout_->setContentsMargins(5, 6, 7, 8);
    // The margins add 5 + 7 = 12 to the width and 6 + 8 = 14 to the height, so everything still
    // fits into one line.
    EXPECT_EQ(layout_->heightForWidth(396 + 12), 40 + 14);
    EXPECT_EQ(arrangeAt(396 + 12)[0], QRect(5, 6, 100, 40));
    EXPECT_EQ(FlowLayout(4, 4).heightForWidth(100), 0) << "an empty layout";
}

TEST_F(FlowLayoutTest, ParentLayoutsGiveItTheHeightItsWidthNeeds)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    container_.setParent(&page);
    column->addWidget(&container_);
    // The stretch takes the rest of the 400 pixels, so the container gets only the height its
    // width calls for.
    column->addStretch(1);
    page.resize(300, 400);
    page.show();
    column->activate();
    EXPECT_TRUE(container_.hasHeightForWidth());
    EXPECT_EQ(container_.height(), 88);
    EXPECT_EQ(boxes_[3]->geometry(), QRect(132, 48, 60, 40));
    // The container is a member of the fixture, not allocated with new. Left as a child, it would
    // be deleted by the page at the end of this test.
    container_.setParent(nullptr);
}

}  // namespace
}  // namespace orvanta
