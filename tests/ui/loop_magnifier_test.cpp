/*
 * Drives a magnifier in a shown host window with synthetic mouse, wheel and key events and checks
 * its view, loop requests, seeks and requests for peaks. The fixture plays the owner: its
 * callbacks append to vectors, and a loop request is merged into the stored loop and set again, so
 * later steps of a test build on earlier ones. Many expected numbers follow from the opening view:
 * the loop from 10 to 20 s plus a second on either side is 12 s across 400 pixels, or 30 ms per
 * pixel.
 */
#include "paint_recorder.h"

#include "ui/widgets/loop_magnifier.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

constexpr int kAreaWidth = 400;
constexpr int kWidth = kAreaWidth + 2 * LoopMagnifier::kSideInset;
constexpr auto kDuration = 40s;

// An empty side leaves that marker as it is: {10.007, nullopt} moves A and keeps B.
struct LoopRequest {
    std::optional<double> a;
    std::optional<double> b;
    bool operator==(const LoopRequest&) const = default;
};

struct PeakAsk {
    double from;
    double to;
    int columns;
    LoopMagnifier::PeaksAnswer answer;
};

// An overview of 40 s at 1 kHz, a column per 10 ms (or coarser).
PeakSpanPtr overview(int columns)
{
    auto span = std::make_shared<PeakSpan>();
    span->endFrame = 40'000;
    span->sampleRate = 1000;
    // The 40,000 frames are shared out evenly: 400 columns cover 100 ms each, 40,000 columns 1 ms
    // each.
    span->columnCount = columns;
    span->columns.assign(static_cast<std::size_t>(columns), Peak{-0.5F, 0.5F});
    return span;
}

bool wholeMillisecond(double seconds)
{
    // The comparison is exact on purpose: the value must be the very double that a whole number
    // divided by 1000 gives, as 20330 / 1000 is for 20.33.
    return static_cast<double>(std::llround(seconds * 1000.0)) / 1000.0 == seconds;
}

// The magnifier with an owner that stores each loop request and hands it back.
class LoopMagnifierTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.resize(kWidth, 200);
        magnifier = new LoopMagnifier(&host);
        magnifier->setGeometry(0, 0, kWidth, magnifier->sizeHint().height());
        magnifier->setOnLoopChanged([this](std::optional<double> a, std::optional<double> b) {
            requests.push_back({a, b});
            // The stored loop must be updated along with the magnifier, since the next request is
            // merged into it.
            magnifier->setLoop(loop = loop->copyWith(a, b));
        });
        magnifier->setOnSeek([this](std::chrono::microseconds position) { seeks.push_back(position); });
        // Set before the overview, duration and loop, because those calls already lead to the
        // first request for peaks. The answer is kept, so a test decides when the peaks arrive.
        magnifier->setPeakSource([this](double from, double to, int columns, LoopMagnifier::PeaksAnswer answer) {
            asks.push_back({from, to, columns, std::move(answer)});
        });
        magnifier->setOverview(overview(400));
        magnifier->setDuration(kDuration);
        magnifier->setLoop(loop);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QPoint pointAt(double seconds) const
    {
        // Rounding to a whole pixel can miss the moment by half a pixel, which is 15 ms at the
        // opening zoom.
        return {static_cast<int>(std::lround(magnifier->xOf(seconds))), magnifier->waveArea().center().y()};
    }

    void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = {}, bool sideways = false)
    {
        // Qt counts 120 units of angle for one notch of a common wheel.
        const QPoint delta = sideways ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
        QWheelEvent event(at, magnifier->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(magnifier, &event);
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(magnifier, Qt::LeftButton, {}, from);
        // A stop halfway makes the drag arrive as several moves, so one drag may record several
        // requests; tests look at the last.
        QTest::mouseMove(magnifier, QPoint((from.x() + to.x()) / 2, from.y()));
        QTest::mouseMove(magnifier, to);
        QTest::mouseRelease(magnifier, Qt::LeftButton, {}, to);
    }

    QWidget host;
    LoopMagnifier* magnifier = nullptr;
    TrackLoopPtr loop = TrackLoop::make(10.0, 20.0, true);
    std::vector<LoopRequest> requests;
    std::vector<std::chrono::microseconds> seeks;
    std::vector<PeakAsk> asks;
};

TEST_F(LoopMagnifierTest, ShowsOnlyWhileTheLoopIsShown)
{
    const struct {
        const char* name;
        std::optional<std::chrono::microseconds> duration;
        TrackLoopPtr loop;
        bool shown;
    } cases[] = {
        {"loop on", kDuration, TrackLoop::make(10, 20, true), true},
        {"B at the end of the track", kDuration, TrackLoop::make(10, -1, true), true},
        {"loop off", kDuration, TrackLoop::make(10, 20, false), false},
        {"B not after A", kDuration, TrackLoop::make(20, 20, true), false},
        {"no duration", std::nullopt, TrackLoop::make(10, 20, true), false},
    };
    for (const auto& c : cases) {
        magnifier->setDuration(c.duration);
        magnifier->setLoop(c.loop);
        EXPECT_EQ(magnifier->isVisible(), c.shown) << c.name;
    }
}

TEST_F(LoopMagnifierTest, OpensOnTheLoopWithASecondOnEitherSide)
{
    EXPECT_DOUBLE_EQ(magnifier->viewStart(), 9.0);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), 12.0);

    // At the very start and end of the track the view stops there.
    magnifier->setLoop(TrackLoop::make(0.5, -1, false));
    // Switching the loop off and on again makes the view open afresh. Here it would run from -0.5
    // to 41 s and is cut to 0 and 40 s.
    magnifier->setLoop(TrackLoop::make(0.5, -1, true));
    EXPECT_DOUBLE_EQ(magnifier->viewStart(), 0.0);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), 40.0);

    // A change that stays in view keeps a zoom; one that leaves it opens on the loop again.
    magnifier->setLoop(TrackLoop::make(10, 20, true));
    magnifier->zoomAround(pointAt(15.0).x(), 0.5);
    const double zoomedStart = magnifier->viewStart();
    magnifier->setLoop(TrackLoop::make(13.5, 16, true));
    EXPECT_DOUBLE_EQ(magnifier->viewStart(), zoomedStart);
    // B at 30 s lies beyond the zoomed view, so the view reopens from 13.5 - 1 to 30 + 1 s, which
    // is 18.5 s long.
    magnifier->setLoop(TrackLoop::make(13.5, 30, true));
    EXPECT_DOUBLE_EQ(magnifier->viewStart(), 12.5);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), 18.5);
}

TEST_F(LoopMagnifierTest, TheWheelZoomsAroundThePointerDownToAMillisecondPerPixel)
{
    const QPoint pointer = pointAt(12.0);
    // Read back from the pixel instead of taken as 12.0, so that pixel rounding does not count as
    // drift.
    const double under = magnifier->secondsAt(pointer.x());
    wheel(pointer, 3);
    EXPECT_LT(magnifier->viewSeconds(), 12.0);
    EXPECT_NEAR(magnifier->secondsAt(pointer.x()), under, 1e-9) << "the moment under the pointer stays";
    wheel(pointer, 100);
    EXPECT_DOUBLE_EQ(magnifier->secondsPerPixel(), 0.001);
    EXPECT_NEAR(magnifier->secondsAt(pointer.x()), under, 1e-9);
    wheel(pointer, -200);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), 40.0) << "out to the whole track, no further";

    // Sideways, or with Shift, the wheel moves the view.
    magnifier->setLoop(TrackLoop::make(10, 20, false));
    magnifier->setLoop(TrackLoop::make(10, 20, true));
    wheel(pointer, -1, {}, true);
    // One notch moves the view by a tenth of its length, 1.2 of 12 s; a negative notch goes later
    // in the track.
    EXPECT_NEAR(magnifier->viewStart(), 9.0 + 1.2, 1e-9);
    wheel(pointer, 1, Qt::ShiftModifier);
    EXPECT_NEAR(magnifier->viewStart(), 9.0, 1e-9);
}

TEST_F(LoopMagnifierTest, DraggingAMarkerSetsItToTheMillisecond)
{
    // At one millisecond per pixel each pixel of the drag is a millisecond.
    magnifier->zoomAround(pointAt(10.0).x(), 1e-6);
    ASSERT_DOUBLE_EQ(magnifier->secondsPerPixel(), 0.001);
    // Taken after the zoom, since the marker's pixel changes. Before it, 10 s lay at 33.3 pixels,
    // rounded to 33, which is 9.99 s; that moment stays put, so at 1 ms per pixel the marker is
    // now about ten pixels to its right.
    const QPoint a = pointAt(10.0);
    drag(a, a + QPoint(7, 0));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), (LoopRequest{10.007, std::nullopt}));
    drag(pointAt(10.007), pointAt(10.007) - QPoint(12, 0));
    EXPECT_EQ(requests.back(), (LoopRequest{9.995, std::nullopt}));

    // At the opening zoom a pixel is 30 ms; the value is still whole milliseconds.
    magnifier->setLoop(TrackLoop::make(10, 20, false));
    magnifier->setLoop(loop = TrackLoop::make(10.0, 20.0, true));
    requests.clear();
    drag(pointAt(20.0), pointAt(20.0) + QPoint(11, 0));
    ASSERT_FALSE(requests.empty());
    for (const LoopRequest& request : requests) {
        EXPECT_FALSE(request.a.has_value());
        ASSERT_TRUE(request.b.has_value());
        EXPECT_TRUE(wholeMillisecond(*request.b)) << *request.b;
    }
    // The marker moves by the pointer's travel and does not jump to the pointer. B at 20 s is
    // grabbed at pixel 367, which is 20.01 s; jumping would end at 20.34 instead of 20.33 and fail
    // the half-millisecond tolerance.
    EXPECT_NEAR(*requests.back().b, 20.0 + 11 * 0.03, 0.0005);
}

TEST_F(LoopMagnifierTest, ADraggedMarkerStopsAMillisecondShortOfTheOther)
{
    drag(pointAt(10.0), pointAt(20.5));
    EXPECT_EQ(requests.back(), (LoopRequest{19.999, std::nullopt}));
    EXPECT_TRUE(magnifier->isVisible()) << "the loop stays shown";

    // The stored loop is reset too, as the first drag left A at 19.999 in it.
    magnifier->setLoop(loop = TrackLoop::make(10.0, 20.0, true));
    drag(pointAt(20.0), pointAt(5.0));
    EXPECT_EQ(requests.back(), (LoopRequest{std::nullopt, 10.001})) << "B cannot pass A either";
}

TEST_F(LoopMagnifierTest, KeysChooseAMarkerAndMoveItByAMillisecond)
{
    // The cases run in order on one loop: A goes from 10 to 10.001 and, with Shift, to 10.011; B
    // goes to 19.999; A then steps back to 10.010. An empty expectation means that the key only
    // chooses a marker.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        LoopRequest expected;
    } cases[] = {
        {Qt::Key_Right, {}, {10.001, std::nullopt}},
        {Qt::Key_Right, Qt::ShiftModifier, {10.011, std::nullopt}},
        {Qt::Key_B, {}, {}},
        {Qt::Key_Left, {}, {std::nullopt, 19.999}},
        {Qt::Key_A, {}, {}},
        {Qt::Key_Left, {}, {10.01, std::nullopt}},
    };
    for (const auto& c : cases) {
        requests.clear();
        QTest::keyClick(magnifier, c.key, c.modifiers);
        if (c.expected == LoopRequest{})
            EXPECT_TRUE(requests.empty()) << c.key;
        else
            EXPECT_EQ(requests, (std::vector<LoopRequest>{c.expected})) << c.key;
    }
    const double seconds = magnifier->viewSeconds();
    QTest::keyClick(magnifier, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), seconds / 2);
    QTest::keyClick(magnifier, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(magnifier->viewSeconds(), seconds);
}

TEST_F(LoopMagnifierTest, PeaksAreAskedForOnlyWhereTheOverviewIsTooCoarse)
{
    // 400 columns of 100 ms against 30 ms per pixel: too coarse.
    ASSERT_EQ(asks.size(), 1U);
    // Half a view is added on either side, so the request spans 24 s, which at 30 ms per pixel
    // makes 800 columns.
    EXPECT_DOUBLE_EQ(asks[0].from, 9.0 - 6.0);
    EXPECT_DOUBLE_EQ(asks[0].to, 21.0 + 6.0);
    EXPECT_EQ(asks[0].columns, 800) << "the view's resolution";

    auto detail = std::make_shared<PeakSpan>();
    detail->startFrame = 3000;
    detail->endFrame = 27'000;
    detail->sampleRate = 1000;
    detail->columnCount = 800;
    detail->columns.assign(800, Peak{-0.25F, 0.75F});
    asks[0].answer(detail);
    EXPECT_EQ(magnifier->detail(), detail);
    EXPECT_EQ(magnifier->envelope().at(200)->max, 0.75F) << "the finer peaks are drawn";

    // Moving within what was asked for asks nothing more; leaving it does.
    wheel(pointAt(12.0), -1, Qt::ShiftModifier);
    EXPECT_EQ(asks.size(), 1U);
    // With the notch before, the view moves 7 * 1.2 = 8.4 s and would end at 29.4 s, past the 27 s
    // asked for. The new request has a margin again, so one is enough.
    for (int notch = 0; notch < 6; ++notch)
        wheel(pointAt(12.0), -1, Qt::ShiftModifier);
    EXPECT_EQ(asks.size(), 2U);

    // Until the overview's first columns nothing is asked for: it may well serve.
    asks.clear();
    magnifier->setDuration(std::nullopt);
    magnifier->setOverview(nullptr);
    magnifier->setDuration(kDuration);
    EXPECT_TRUE(asks.empty());
    magnifier->setOverview(overview(400));
    EXPECT_EQ(asks.size(), 1U);

    // An overview as fine as the view needs no help.
    asks.clear();
    magnifier->setDuration(std::nullopt);
    magnifier->setOverview(overview(40'000));
    magnifier->setDuration(kDuration);
    EXPECT_TRUE(asks.empty());
}

TEST_F(LoopMagnifierTest, AClickOnTheBackgroundSeeksAndADragMovesTheView)
{
    QTest::mouseClick(magnifier, Qt::LeftButton, {}, pointAt(15.0));
    ASSERT_EQ(seeks.size(), 1U);
    // The tolerance is the half pixel lost in pointAt, 15 ms, plus the rounding to a millisecond.
    EXPECT_NEAR(std::chrono::duration<double>(seeks[0]).count(), 15.0, 0.016);
    EXPECT_EQ(seeks[0].count() % 1000, 0) << "whole milliseconds";

    seeks.clear();
    drag(pointAt(15.0), pointAt(15.0) + QPoint(100, 0));
    EXPECT_TRUE(seeks.empty());
    EXPECT_TRUE(requests.empty());
    // The wave follows the pointer: 100 pixels to the right bring the view 3 s earlier, to 6 s.
    EXPECT_NEAR(magnifier->viewStart(), 9.0 - 100 * 0.03, 1e-9);
}

TEST_F(LoopMagnifierTest, ThePlayPositionRepaintsOnlyWhereItWasAndIs)
{
    // Gives the line a painted place first, so that the next change has an old position to clear.
    magnifier->setPosition(12s);
    QCoreApplication::processEvents();
    const QRect bounds = repaintedBy(magnifier, [&] { magnifier->setPosition(12'100ms); }).boundingRect();
    EXPECT_FALSE(bounds.isEmpty());
    EXPECT_LE(bounds.width(), 20);
    // A millisecond is a thirtieth of a pixel here: thirty of them move the line by
    // one pixel, which is one repaint, not one per half pixel.
    int repaints = 0;
    // The line goes from 103.33 to 104.33 pixels into the view, so its rounded pixel changes once,
    // on the way past 103.5.
    for (int ms = 12'101; ms <= 12'130; ++ms)
        repaints += repaintedBy(magnifier, [&] { magnifier->setPosition(std::chrono::milliseconds(ms)); }).isEmpty() ? 0 : 1;
    EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace orvanta::test
