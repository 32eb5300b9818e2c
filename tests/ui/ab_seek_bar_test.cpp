/*
 * Drives a seek bar with simulated mouse input and checks what it asks of its owner, what it
 * paints and what its tooltip says. The fixture puts the bar into a shown host window and records
 * seeks and loop requests in two lists. By default a request is only recorded; followLoopRequests
 * also hands it back through setLoop, for tests in which the loop has to move along. Press timing
 * runs on a fake clock that tests move with advance, and pointer positions go through at, where
 * ten pixels of track are one second.
 */
#include "fake_time_source.h"

#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/overlay_tooltip.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// A request names the point to move; an empty optional means that the other point is not part of
// it.
struct LoopRequest {
    std::optional<double> a;
    std::optional<double> b;
};

// 400 pixels of track for a 40-second track: one pixel is a tenth of a second.
constexpr int kBarWidth = 400;
constexpr int kBarTop = 60;
constexpr auto kDuration = 40s;

// Counts the paint events the widget receives because of the change. Paints still pending from
// earlier changes would be counted too, so callers process events before the first count.
int countPaints(QWidget* widget, const std::function<void()>& change)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // False lets the event go on to the widget, so it is painted as usual while being
            // counted.
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    change();
    // update() only schedules a paint, so the events have to be processed before the filter comes
    // off, or the count would stay zero.
    QCoreApplication::processEvents();
    widget->removeEventFilter(&counter);
    return counter.paints;
}

class ABSeekBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The side insets are added on both sides, so that the track between them is exactly
        // kBarWidth pixels long.
        host_.resize(kBarWidth + 2 * ABSeekBar::kSideInset, 140);
        // The host owns the bar as its child; bar_ is only a plain pointer to it.
        bar_ = new ABSeekBar(&host_, time_);
        bar_->setGeometry(0, kBarTop, kBarWidth + 2 * ABSeekBar::kSideInset, ABSeekBar::kHeight);
        bar_->setDuration(kDuration);
        bar_->setOnSeek([this](std::chrono::microseconds position) { seeks_.push_back(position); });
        bar_->setOnLoopChanged([this](std::optional<double> a, std::optional<double> b) { loops_.push_back({a, b}); });
        host_.show();
        // Checks of isVisible and of paint events need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
        // Start away from the bar: a move to where the pointer already is sends nothing.
        QTest::mouseMove(&host_, QPoint(1, 1));
    }

    // The owner's side: every loop request is stored and handed back to the bar.
    void followLoopRequests()
    {
        bar_->setOnLoopChanged([this](std::optional<double> a, std::optional<double> b) {
            loops_.push_back({a, b});
            // The values not named by the request come from the loop the bar has now, so moving A
            // leaves B alone and the other way round.
            bar_->setLoop(bar_->loop()->copyWith(a, b));
        });
    }

    // Turns a position along the track into widget coordinates; 0 is the start of the track, not
    // the edge of the widget. Fractions of a pixel are cut off, and values outside 0 to kBarWidth
    // are passed on, which tests use to point beyond the ends.
    static QPoint at(double barX, int y = ABSeekBar::kHeight / 2)
    {
        return {ABSeekBar::kSideInset + static_cast<int>(barX), y};
    }

    // The fake clock does not move between press and release, so the release is what makes this a
    // tap, not the press timeout.
    void tap(double barX, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(bar_, Qt::LeftButton, modifiers, at(barX));
        QTest::mouseRelease(bar_, Qt::LeftButton, modifiers, at(barX));
    }

    // The release comes at the last position, so toXs must not be empty. No time passes during the
    // drag, so the press cannot turn into a tap first.
    void dragBar(double fromX, std::initializer_list<double> toXs)
    {
        QTest::mousePress(bar_, Qt::LeftButton, {}, at(fromX));
        for (const double x : toXs)
            QTest::mouseMove(bar_, at(x));
        QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(*(toXs.end() - 1)));
    }

    // The pointer's x on the bar for the centre of a marker.
    static int markerCentre(const QWidget* marker) { return marker->x() + marker->width() / 2 - ABSeekBar::kSideInset; }

    // Gives an empty string when no tooltip is up, so a comparison with expected text fails
    // instead of crashing.
    QString tooltipText() const { return bar_->tooltip() ? bar_->tooltip()->text() : QString(); }

    // Time stands still unless a test moves it: a press is a tap at its release.
    std::shared_ptr<test::FakeTimeSource> time_ = std::make_shared<test::FakeTimeSource>();
    QWidget host_;
    ABSeekBar* bar_ = nullptr;
    std::vector<std::chrono::microseconds> seeks_;
    std::vector<LoopRequest> loops_;
};

// Fractions are parts of the duration: a loop from 10 to 30 s in a 40 s track gives 0.25 and 0.75,
// and B = -1 stands for the end, 1.0. Progress first drops to whole milliseconds, so 10,000,999 us
// counts as 10,000 ms, exactly 0.25. With a zero duration the loop is measured against one second,
// while the progress stays 0 even for a position of 5 s.
TEST_F(ABSeekBarTest, PaintValuesFollowTheInputs)
{
    struct Case {
        const char* name;
        std::optional<std::chrono::microseconds> duration;
        std::chrono::microseconds position;
        TrackLoopPtr loop;
        SeekBarPaint expected;
    };
    const Case cases[] = {
        {"no duration", std::nullopt, 5s, TrackLoop::make(1, 2, true), {0.0, false, 1.0, 1.0}},
        {"zero duration counts as one second", 0ms, 5s, TrackLoop::make(0.25, 0.5, true), {0.0, true, 0.25, 0.5}},
        {"progress in whole milliseconds", 40s, 10'000'999us, TrackLoop::defaultLoop(), {0.25, false, 0.0, 1.0}},
        {"progress clamped", 40s, 50s, TrackLoop::make(-3, 50, true), {1.0, true, 0.0, 1.0}},
        {"loop shown", 40s, 0s, TrackLoop::make(10, 30, true), {0.0, true, 0.25, 0.75}},
        {"end of track as B", 40s, 0s, TrackLoop::make(10, -1, true), {0.0, true, 0.25, 1.0}},
        {"loop not enabled", 40s, 0s, TrackLoop::make(10, 30, false), {0.0, false, 0.25, 0.75}},
        {"B not after A", 40s, 0s, TrackLoop::make(30, 30, true), {0.0, false, 0.75, 0.75}},
    };
    for (const Case& c : cases) {
        bar_->setDuration(c.duration);
        bar_->setPosition(c.position);
        bar_->setLoop(c.loop);
        const SeekBarPaint& paint = bar_->paintValues();
        EXPECT_DOUBLE_EQ(paint.progress, c.expected.progress) << c.name;
        EXPECT_EQ(paint.showLoop, c.expected.showLoop) << c.name;
        EXPECT_DOUBLE_EQ(paint.aFraction, c.expected.aFraction) << c.name;
        EXPECT_DOUBLE_EQ(paint.bFraction, c.expected.bFraction) << c.name;
        // The markers are shown exactly when the loop is, so a loop that is switched off or has B
        // not after A hides both.
        EXPECT_EQ(bar_->markerA()->isVisible(), c.expected.showLoop) << c.name;
        EXPECT_EQ(bar_->markerB()->isVisible(), c.expected.showLoop) << c.name;
    }
}

TEST_F(ABSeekBarTest, MarkersAreHitAreasCentredOnTheirPoints)
{
    bar_->setLoop(TrackLoop::make(10, 12, true));
    EXPECT_EQ(bar_->height(), 44);
    EXPECT_EQ(bar_->barWidth(), kBarWidth);
    // A at 10 s = 100 px, B at 12 s = 120 px along the track.
    EXPECT_EQ(bar_->markerA()->geometry(), QRect(ABSeekBar::kSideInset + 100 - 10, 2, 20, 40));
    EXPECT_EQ(bar_->markerB()->geometry(), QRect(ABSeekBar::kSideInset + 120 - 10, 2, 20, 40));

    // Where the two overlap, B lies above A.
    bar_->setLoop(TrackLoop::make(10, 10.5, true));
    // A covers 90 to 110 and B, at 105 px, covers 95 to 115, so 102 lies in both.
    EXPECT_EQ(bar_->childAt(at(102)), bar_->markerB());

    // Markers at the very ends of the track stay inside the widget.
    bar_->setLoop(TrackLoop::make(0, -1, true));
    EXPECT_EQ(bar_->markerA()->x(), 0);
    // QRect::right() is the last column inside the rectangle, hence the width less one.
    EXPECT_EQ(bar_->markerB()->geometry().right(), bar_->width() - 1);
}

TEST_F(ABSeekBarTest, RepaintsOnlyWhenThePaintedValuesChange)
{
    bar_->setPosition(10s);
    // Delivers the paints left over from showing the window and from the first position, so that
    // they do not count below.
    QCoreApplication::processEvents();
    // The same millisecond and the same loop paint the same bar.
    EXPECT_EQ(countPaints(bar_, [&] { bar_->setPosition(10'000'400us); }), 0);
    EXPECT_EQ(countPaints(bar_, [&] { bar_->setLoop(TrackLoop::make(0.0, -1.0, false)); }), 0);
    // Playback moves the played part a fraction of a pixel per report; it ends on a
    // whole pixel, so only a move to another pixel is painted.
    EXPECT_EQ(countPaints(bar_, [&] { bar_->setPosition(10'001ms); }), 0);
    // One pixel is 100 ms: 10.04 s lies at 100.4 px and rounds to 100, the pixel already painted,
    // while 10.06 s lies at 100.6 px and rounds to 101. After that 10.14 s is still 101, and 10.16
    // s rounds to 102.
    EXPECT_EQ(countPaints(bar_, [&] { bar_->setPosition(10'040ms); }), 0);
    EXPECT_GE(countPaints(bar_, [&] { bar_->setPosition(10'060ms); }), 1) << "rounds to the next pixel";
    EXPECT_EQ(countPaints(bar_, [&] { bar_->setPosition(10'140ms); }), 0) << "still that pixel";
    EXPECT_GE(countPaints(bar_, [&] { bar_->setPosition(10'160ms); }), 1);
    // Only the painting goes by whole pixels; the stored progress keeps the exact value.
    EXPECT_EQ(bar_->paintValues().progress, 10.16 / 40.0);
    EXPECT_GE(countPaints(bar_, [&] { bar_->setLoop(TrackLoop::make(5, 8, true)); }), 1);
}

// NaN is unequal even to itself, so a comparison by value reports a change for the same object.
// Two default values without NaN must compare as unchanged.
TEST_F(ABSeekBarTest, NaNValuesAlwaysCountAsChanged)
{
    SeekBarPaint withNaN;
    withNaN.aFraction = std::nan("");
    EXPECT_TRUE(withNaN.differsFrom(withNaN));
    EXPECT_FALSE(SeekBarPaint{}.differsFrom(SeekBarPaint{}));
}

// A plain tap seeks while no loop is shown; with a loop shown it moves the nearer point instead.
// Shift sets B and Alt sets A, shown or not.
TEST_F(ABSeekBarTest, TapRequests)
{
    struct Case {
        const char* name;
        TrackLoopPtr loop;
        double x;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::chrono::microseconds> seek;
        std::optional<double> a;
        std::optional<double> b;
    };
    const TrackLoopPtr hidden = TrackLoop::make(10, 30, false);
    const TrackLoopPtr shown = TrackLoop::make(10, 30, true);
    // For the shown loop from 10 to 30 s, a tap at 150 px is 15 s, 5 s from A and 15 s from B, so
    // A moves; 200 px is 10 s from both and goes to A. Loop points within 0.1 s of an end snap to
    // it: 399 px is 39.9 s and gives -1 for B, while 398 px stays 39.8. Seeks do not snap.
    const Case cases[] = {
        {"hidden loop: seek", hidden, 100, {}, 10s, {}, {}},
        {"seek is not reduced to tenths", TrackLoop::defaultLoop(), 123.0, {}, 12'300ms, {}, {}},
        {"seek at the start", hidden, 0, {}, 0s, {}, {}},
        {"seek at the end", hidden, kBarWidth, {}, 40s, {}, {}},
        {"seek beyond the end is clamped", hidden, kBarWidth + 9, {}, 40s, {}, {}},
        {"B shown not after A: seek", TrackLoop::make(30, 10, true), 50, {}, 5s, {}, {}},
        {"shown loop: A moves when nearer", shown, 150, {}, {}, 15.0, {}},
        {"shown loop: B moves when nearer", shown, 350, {}, {}, {}, 35.0},
        {"shown loop: a tie goes to A", shown, 200, {}, {}, 20.0, {}},
        {"shown loop: A snaps to the start", shown, 1, {}, {}, 0.0, {}},
        {"shown loop: B near the end snaps", TrackLoop::make(10, 38, true), 399, {}, {}, {}, -1.0},
        {"Shift sets B", hidden, 250, Qt::ShiftModifier, {}, {}, 25.0},
        {"Shift 0.1 s before the end", hidden, 399, Qt::ShiftModifier, {}, {}, -1.0},
        {"Shift 0.2 s before the end", hidden, 398, Qt::ShiftModifier, {}, {}, 39.8},
        {"Shift at the very end", hidden, kBarWidth, Qt::ShiftModifier, {}, {}, -1.0},
        {"Alt sets A", hidden, 250, Qt::AltModifier, {}, 25.0, {}},
        {"Alt at 0.1 s", hidden, 1, Qt::AltModifier, {}, 0.0, {}},
        {"Alt at 0.2 s", hidden, 2, Qt::AltModifier, {}, 0.2, {}},
        {"Alt at the very start", hidden, 0, Qt::AltModifier, {}, 0.0, {}},
        {"Shift wins over Alt", hidden, 250, Qt::ShiftModifier | Qt::AltModifier, {}, {}, 25.0},
        {"Shift with the loop shown", shown, 150, Qt::ShiftModifier, {}, {}, 15.0},
    };
    for (const Case& c : cases) {
        seeks_.clear();
        loops_.clear();
        // Sets the loop afresh for each case; the requests are only recorded here, and no case may
        // depend on the one before.
        bar_->setLoop(c.loop);
        tap(c.x, c.modifiers);
        // A tap leads to one seek or to one loop request, never to both, so each branch also
        // checks that the other list is empty.
        if (c.seek) {
            ASSERT_EQ(seeks_.size(), 1u) << c.name;
            EXPECT_EQ(seeks_[0], *c.seek) << c.name;
            EXPECT_TRUE(loops_.empty()) << c.name;
        } else {
            EXPECT_TRUE(seeks_.empty()) << c.name;
            ASSERT_EQ(loops_.size(), 1u) << c.name;
            // Comparing presence as well as value catches a request that names the wrong point or
            // both points.
            EXPECT_EQ(loops_[0].a.has_value(), c.a.has_value()) << c.name;
            EXPECT_EQ(loops_[0].b.has_value(), c.b.has_value()) << c.name;
            // EXPECT does not end the test, so a missing value has to be kept from being
            // dereferenced after the check above has failed.
            if (c.a && loops_[0].a) {
                EXPECT_DOUBLE_EQ(*loops_[0].a, *c.a) << c.name;
            }
            if (c.b && loops_[0].b) {
                EXPECT_DOUBLE_EQ(*loops_[0].b, *c.b) << c.name;
            }
        }
    }
}

// A press is a tap once it has stayed within the drag distance for the press timeout,
// or when it is let go before; the tap is where the press came down.
TEST_F(ABSeekBarTest, APressIsATapOnceItStaysPutForTheTimeoutOrIsLetGo)
{
    using std::chrono::milliseconds;
    // The drag distance is a setting of the platform, so positions are built from it instead of a
    // fixed number of pixels.
    const int slop = QApplication::startDragDistance();
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(100));
    time_->advance(milliseconds(99));
    EXPECT_TRUE(seeks_.empty()) << "not yet a tap";
    // A move of exactly the drag distance still belongs to the press; only a longer one makes it a
    // drag.
    QTest::mouseMove(bar_, at(100.0 + slop));
    time_->advance(milliseconds(1));
    // The seek goes to 10 s, where the press came down, although the pointer has moved on by now.
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{10s}) << "a tap on the way down, before the release";
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(100.0 + slop));
    EXPECT_EQ(seeks_.size(), 1u);

    seeks_.clear();
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(200));
    time_->advance(milliseconds(50));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(200));
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{20s}) << "let go before the timeout";
    // Moves past the moment the timeout would have run out: the release has already settled this
    // press, so no second seek may follow.
    time_->advance(milliseconds(100));
    EXPECT_EQ(seeks_.size(), 1u) << "and only once";
}

// A press that moves further than the drag distance before it became a tap is a drag:
// the loop points stay where they are, whatever modifier keys are held, and the drag
// seeks. The cases are the ones users met: a drag meant to seek moved A or B first.
TEST_F(ABSeekBarTest, APressThatBecomesADragNeverMovesALoopPoint)
{
    struct Case {
        const char* name;
        TrackLoopPtr loop;
        double from;
        double to;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"A 8, B 30: from 12 s to 20 s", TrackLoop::make(8, 30, true), 120, 200, {}},
        {"A 8, B 18.4: from 14.2 s to 16.5 s", TrackLoop::make(8, 18.4, true), 142, 165, {}},
        {"to the left", TrackLoop::make(8, 30, true), 250, 90, {}},
        {"Shift held", TrackLoop::make(8, 30, true), 120, 200, Qt::ShiftModifier},
        {"Alt held, loop hidden", TrackLoop::make(8, 30, false), 120, 200, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        seeks_.clear();
        loops_.clear();
        bar_->setLoop(c.loop);
        QTest::mousePress(bar_, Qt::LeftButton, c.modifiers, at(c.from));
        // Still short of the timeout, so the move below decides that this is a drag.
        time_->advance(std::chrono::milliseconds(30));
        QTest::mouseMove(bar_, at(c.to));
        // Runs well past the timeout: a press that has become a drag must not turn into a tap
        // later. In the second case a tap at 14.2 s would have moved B, which is 4.2 s away
        // against 6.2 s for A.
        time_->advance(std::chrono::milliseconds(500));
        QTest::mouseRelease(bar_, Qt::LeftButton, c.modifiers, at(c.to));
        EXPECT_TRUE(loops_.empty()) << c.name;
        // The single move gives the single seek; at 100 ms a pixel, 200 px is 20,000 ms. Neither
        // the press nor the release adds one.
        EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{std::chrono::milliseconds(
                              static_cast<int>(c.to * 100))})
            << c.name;
    }
}

TEST_F(ABSeekBarTest, ModifiersCountAsTheyAreWhenThePressComesDown)
{
    // Shift let go before the release still sets B.
    QTest::mousePress(bar_, Qt::LeftButton, Qt::ShiftModifier, at(100));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(100));
    ASSERT_EQ(loops_.size(), 1u);
    // Read at the release, without Shift, the same tap would have been a seek to 10 s.
    EXPECT_EQ(loops_[0].b, 10.0);
    EXPECT_TRUE(seeks_.empty());
}

TEST_F(ABSeekBarTest, DraggingTheBarSeeksOnEveryMoveButNotOnThePress)
{
    const int slop = QApplication::startDragDistance();
    // The first move is just within the drag distance and the second one pixel beyond it. With a
    // distance of 10 the second lies at 111 px and seeks to 11.1 s; the last one, beyond the end,
    // is clamped to 40 s.
    dragBar(100, {100.0 + slop, 100.0 + slop + 1, 250, kBarWidth + 9});
    // The press does not seek, nor do moves within the drag distance; then every move does.
    const std::vector<std::chrono::microseconds> expected = {std::chrono::milliseconds(10'000 + 100 * (slop + 1)),
                                                             25s, 40s};
    EXPECT_EQ(seeks_, expected);
    EXPECT_TRUE(loops_.empty());
}

TEST_F(ABSeekBarTest, DraggingTheBarWithTheLoopShownOnlySeeks)
{
    bar_->setLoop(TrackLoop::make(10, 30, true));
    dragBar(150, {180, 220});
    EXPECT_TRUE(loops_.empty());
    EXPECT_EQ(seeks_, (std::vector<std::chrono::microseconds>{18s, 22s}));

    // A press held still past the timeout was a tap: the nearer point moved, and a drag
    // after it seeks.
    seeks_.clear();
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(150));
    // This turns the press into a tap before the pointer moves: 15 s is nearer to A at 10 s than
    // to B at 30 s, so A is requested there once.
    time_->advance(TapOrDrag::kPressTimeout);
    QTest::mouseMove(bar_, at(180));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(180));
    ASSERT_EQ(loops_.size(), 1u);
    EXPECT_EQ(loops_[0].a, 15.0);
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{18s});
}

// A press leaves a timer running until it is settled. Losing the duration has to drop the press,
// so that neither the timeout nor the release seeks, and destroying the bar has to stop the timer,
// which would otherwise outlive it.
TEST_F(ABSeekBarTest, APressWaitingToBeATapEndsWithTheDurationOrTheBar)
{
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(100));
    bar_->setDuration(std::nullopt);
    time_->advance(TapOrDrag::kPressTimeout);
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(100));
    EXPECT_TRUE(seeks_.empty());

    bar_->setDuration(kDuration);
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(100));
    delete bar_;
    // The host drops a deleted child by itself; only this pointer has to be cleared.
    bar_ = nullptr;
    EXPECT_EQ(time_->activeTimers(), 0u);
}

// Only the horizontal distance counts for a drag, so moving 21 pixels down and then to the top
// edge leaves the press a tap at 10 s.
TEST_F(ABSeekBarTest, VerticalMovementStartsNoDrag)
{
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(100, 22));
    QTest::mouseMove(bar_, at(100, 43));
    QTest::mouseMove(bar_, at(100, 0));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(100, 0));
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{10s});
}

TEST_F(ABSeekBarTest, NoInputWithoutDuration)
{
    bar_->setDuration(std::nullopt);
    bar_->setLoop(TrackLoop::make(10, 30, true));
    EXPECT_FALSE(bar_->markerA()->isVisible());
    tap(100);
    tap(100, Qt::ShiftModifier);
    tap(100, Qt::AltModifier);
    dragBar(100, {150, 200});
    EXPECT_TRUE(seeks_.empty());
    EXPECT_TRUE(loops_.empty());
}

// Every position is clamped to a track of length zero, so the whole bar stands for 0 s. Input is
// still accepted, unlike without any duration.
TEST_F(ABSeekBarTest, ZeroDuration)
{
    bar_->setDuration(0ms);
    tap(200);
    tap(200, Qt::ShiftModifier);
    tap(200, Qt::AltModifier);
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{0s});
    ASSERT_EQ(loops_.size(), 2u);
    EXPECT_EQ(loops_[0].b, -1.0);  // 0.0 is within the snap distance of the end
    EXPECT_EQ(loops_[1].a, 0.0);
}

// While a marker is dragged its value lies ten pixels, one second, to the right of the pointer. It
// is worked out from the pointer on the bar, not from the distance moved, so the value jumps by
// that second when the drag begins.
TEST_F(ABSeekBarTest, DraggingMarkerATakesTheValueTenPixelsRightOfThePointer)
{
    followLoopRequests();
    bar_->setLoop(TrackLoop::make(10, 30, true));
    const int start = markerCentre(bar_->markerA());
    ASSERT_EQ(start, 100);
    const int slop = QApplication::startDragDistance();

    // Positions are given on the bar, so they stay put while the marker follows.
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(start));
    EXPECT_EQ(tooltipText(), QStringLiteral("A: 10.0s")) << "the pointer came over the marker";
    EXPECT_TRUE(loops_.empty()) << "a press alone sets nothing";
    QTest::mouseMove(bar_, at(start + slop + 5));
    ASSERT_EQ(loops_.size(), 1u);
    // With a drag distance of 10 the pointer is at 115 px, and 10 more make 125 px, which is 12.5
    // s.
    EXPECT_DOUBLE_EQ(*loops_.back().a, (start + slop + 5 + 10) / 10.0);
    EXPECT_FALSE(loops_.back().b);
    EXPECT_EQ(tooltipText(), QStringLiteral("A: %1s").arg((start + slop + 15) / 10.0, 0, 'f', 1));

    struct Step {
        int x;
        double a;
        const char* tooltip;
    };
    // Each x gains ten pixels first: 52 becomes 62 px or 6.2 s, -5 becomes 5 px or 0.5 s, -9
    // becomes 1 px, and -50 stays below zero and is clamped.
    const Step steps[] = {
        {52, 6.2, "A: 6.2s"},
        {-5, 0.5, "A: 0.5s"},
        {-9, 0.0, "A: 0.0s"},   // 0.1 s snaps to the start
        {-50, 0.0, "A: 0.0s"},  // clamped
    };
    for (const Step& step : steps) {
        QTest::mouseMove(bar_, at(step.x));
        EXPECT_DOUBLE_EQ(*loops_.back().a, step.a) << step.x;
        EXPECT_EQ(tooltipText(), QString::fromUtf8(step.tooltip)) << step.x;
    }
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(-50));
    // The pointer is let go far to the left of the marker, which now stands at the start, so
    // nothing keeps the tooltip up.
    EXPECT_EQ(bar_->tooltip(), nullptr);
    EXPECT_TRUE(seeks_.empty());
}

TEST_F(ABSeekBarTest, DraggingMarkerBToTheEndSnapsToTheEndOfTrack)
{
    followLoopRequests();
    bar_->setLoop(TrackLoop::make(10, 30, true));
    const int start = markerCentre(bar_->markerB());
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(start));
    // B stands at 300 px; the pointer at 320 plus the ten pixels gives 330 px, which is 33.0 s.
    QTest::mouseMove(bar_, at(start + 20));
    EXPECT_DOUBLE_EQ(*loops_.back().b, 33.0);
    EXPECT_EQ(tooltipText(), QStringLiteral("B: 33.0s"));
    QTest::mouseMove(bar_, at(kBarWidth - 12));  // 39.8 s
    EXPECT_DOUBLE_EQ(*loops_.back().b, 39.8);
    QTest::mouseMove(bar_, at(kBarWidth - 11));  // 39.9 s: the end
    EXPECT_EQ(loops_.back().b, -1.0);
    // The request carries -1 for the end, but the tooltip spells the end out with the duration.
    EXPECT_EQ(tooltipText(), QStringLiteral("B: Ende (40.0s)"));
    QTest::mouseMove(bar_, at(kBarWidth + 5));
    EXPECT_EQ(loops_.back().b, -1.0);
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(kBarWidth + 5));
    EXPECT_EQ(bar_->tooltip(), nullptr);
    for (const LoopRequest& request : loops_)
        EXPECT_FALSE(request.a);
}

TEST_F(ABSeekBarTest, MarkerBDraggedBelowAHidesTheLoopButKeepsTheTooltip)
{
    // The loop has to come back to the bar here: it is hidden because the bar is given B = 6 with
    // A still at 10.
    followLoopRequests();
    bar_->setLoop(TrackLoop::make(10, 12, true));
    const int start = markerCentre(bar_->markerB());
    QTest::mousePress(bar_, Qt::LeftButton, {}, at(start));
    QTest::mouseMove(bar_, at(50));
    EXPECT_EQ(loops_.back().b, 6.0);
    EXPECT_FALSE(bar_->paintValues().showLoop);
    EXPECT_FALSE(bar_->markerB()->isVisible());
    // The drag goes on although its marker is hidden, and the tooltip keeps showing the value
    // being dragged.
    EXPECT_EQ(tooltipText(), QStringLiteral("B: 6.0s"));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, at(50));
    EXPECT_EQ(tooltipText(), QStringLiteral("B: 6.0s"));
}

// On the bare track these taps would set A at 10 s and, with Shift, B at 30 s. The markers take
// the press themselves, and a press without a move requests nothing.
TEST_F(ABSeekBarTest, APressOnAMarkerIsNotATapOnTheBar)
{
    bar_->setLoop(TrackLoop::make(10, 30, true));
    tap(markerCentre(bar_->markerA()));
    tap(markerCentre(bar_->markerB()), Qt::ShiftModifier);
    EXPECT_TRUE(seeks_.empty());
    EXPECT_TRUE(loops_.empty());
}

// The tooltip shows the stored value rounded to tenths, not the time under the pointer: moving 3
// pixels across the marker shifts the tooltip but is not a request.
TEST_F(ABSeekBarTest, HoverTooltipShowsTheStoredValueAndFollowsThePointer)
{
    struct Case {
        TrackLoopPtr loop;
        bool onA;
        const char* text;
    };
    const Case cases[] = {
        {TrackLoop::make(12.34, 30, true), true, "A: 12.3s"},
        {TrackLoop::make(10, 25.55, true), false, "B: 25.6s"},
        {TrackLoop::make(10, -1, true), false, "B: Ende (40.0s)"},
    };
    for (const Case& c : cases) {
        bar_->setLoop(c.loop);
        QWidget* marker = c.onA ? bar_->markerA() : bar_->markerB();
        const int centre = markerCentre(marker);
        QTest::mouseMove(bar_, at(centre));
        EXPECT_EQ(tooltipText(), QString::fromUtf8(c.text));
        // The tooltip is a child of the host, so its position is compared in host coordinates: 12
        // pixels right of the pointer and 36 above it.
        const QPoint pointer = bar_->mapTo(&host_, at(centre + 3, 30));
        QTest::mouseMove(bar_, at(centre + 3, 30));
        ASSERT_NE(bar_->tooltip(), nullptr);
        EXPECT_EQ(bar_->tooltip()->pos(), pointer + QPoint(12, -36));
        EXPECT_EQ(bar_->tooltip()->parentWidget(), &host_) << "laid over the window";
        EXPECT_TRUE(bar_->tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // 60 pixels to the left is outside the hit areas of both markers in each of the cases.
        QTest::mouseMove(bar_, at(centre - 60));
        EXPECT_EQ(bar_->tooltip(), nullptr) << c.text;
    }
}

// The callbacks are called from within Qt's event handling, which exceptions must not pass
// through. The bar has to catch them, write their message to stderr and stay usable for the next
// press.
TEST_F(ABSeekBarTest, AFailingOwnerIsReportedAndTheBarGoesOn)
{
    bar_->setOnSeek([](std::chrono::microseconds) { throw std::runtime_error("seek failed"); });
    bar_->setOnLoopChanged([](std::optional<double>, std::optional<double>) { throw std::runtime_error("loop failed"); });
    testing::internal::CaptureStderr();
    tap(100);
    dragBar(100, {150, 200});
    tap(100, Qt::ShiftModifier);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("seek failed"), std::string::npos);
    EXPECT_NE(reported.find("loop failed"), std::string::npos);

    bar_->setOnSeek([this](std::chrono::microseconds position) { seeks_.push_back(position); });
    tap(100);
    EXPECT_EQ(seeks_, std::vector<std::chrono::microseconds>{10s});
}

// The tooltip belongs to the window, not to the bar, so Qt does not delete it along with the bar;
// the bar has to do that itself. The QPointer turns null once the tooltip is gone.
TEST_F(ABSeekBarTest, DestroyingTheBarRemovesItsTooltip)
{
    bar_->setLoop(TrackLoop::make(10, 30, true));
    QTest::mouseMove(bar_, at(100));
    QPointer<OverlayTooltip> tooltip = bar_->tooltip();
    ASSERT_TRUE(tooltip);
    delete bar_;
    EXPECT_FALSE(tooltip);
}

}  // namespace
}  // namespace orvanta
