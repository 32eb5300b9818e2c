/*
 * Tests the waveform strip on its own, with a seek bar below it as the reference for positions.
 * The fixture gives both the same 40-second duration and hands the strip a made-up overview whose
 * loud part lies between 10 and 20 seconds. Ten overview columns fall on one pixel and ten pixels
 * on one second, so the expected numbers can be worked out by hand. Seeks requested by the strip
 * are collected in `seeks` and do not move its position, so a test sets the position itself and
 * clears the list between steps.
 */
#include "paint_recorder.h"

#include "ui/theme_colors.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/waveform_strip.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// 400 pixels for a 40-second track: a pixel column is a tenth of a second.
constexpr int kBarWidth = 400;
// The insets are added on both sides, so that the bar between them is exactly kBarWidth wide.
constexpr int kWidth = kBarWidth + 2 * ABSeekBar::kSideInset;
constexpr auto kDuration = 40s;

// An overview of 40 s at 1 kHz in 4000 columns: silent but for 10 s .. 20 s.
PeakSpanPtr overview(int filledColumns = 4000)
{
    // With fewer filled columns this is an overview still being computed: columnCount stays at
    // 4000 while `columns` is shorter. Each column covers 10 frames, or 10 ms, so columns 1000 to
    // 1999 are the loud ones.
    auto span = std::make_shared<PeakSpan>();
    span->endFrame = 40'000;
    span->sampleRate = 1000;
    span->columnCount = 4000;
    for (int column = 0; column < filledColumns; ++column) {
        const bool loud = column >= 1000 && column < 2000;
        span->columns.push_back(loud ? Peak{-0.8F, 0.9F} : Peak{});
    }
    return span;
}

// The strip above a seek bar in one column, as the page has them.
class WaveformStripTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.resize(kWidth, 140);
        auto* column = new QVBoxLayout(&host);
        // Without margins both widgets get the full width of the host, and with it the bar width
        // the tests count on. The stretch at the end takes up the spare height.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        strip = new WaveformStrip(&host);
        bar = new ABSeekBar(&host);
        column->addWidget(strip);
        column->addWidget(bar);
        column->addStretch(1);
        strip->setOnSeek([this](std::chrono::microseconds position) { seeks.push_back(position); });
        strip->setDuration(kDuration);
        bar->setDuration(kDuration);
        strip->setOverview(overview());
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Counts from the left end of the bar, not of the widget: at(100) is the moment 10 s, halfway
    // down the strip.
    QPoint at(double barX) const { return {ABSeekBar::kSideInset + static_cast<int>(barX), WaveformStrip::kHeight / 2}; }

    QWidget host;
    // Both are children of `host`, which deletes them.
    WaveformStrip* strip = nullptr;
    ABSeekBar* bar = nullptr;
    std::vector<std::chrono::microseconds> seeks;
};

TEST_F(WaveformStripTest, EachPixelColumnStandsForTheSameMomentAsOnTheSeekBar)
{
    ASSERT_EQ(strip->width(), bar->width());
    EXPECT_EQ(strip->barWidth(), bar->barWidth());
    ASSERT_EQ(strip->envelope().width(), kBarWidth);
    for (int x = 0; x < kBarWidth; ++x) {
        const bool loud = x >= 100 && x < 200;  // 10 s .. 20 s
        ASSERT_TRUE(strip->envelope().at(x).has_value()) << x;
        EXPECT_EQ(strip->envelope().at(x)->max, loud ? 0.9F : 0.0F) << x;
    }
    // Includes values next to a pixel's edge and one past the end: 12'345 ms is 123.45 pixels and
    // rounds to 123, while 39'999 ms is 399.99 and rounds to 400.
    for (const auto position : {0ms, 1ms, 12'345ms, 39'999ms, 40'000ms, 50'000ms}) {
        strip->setPosition(position);
        bar->setPosition(position);
        // Both end the played part on the same whole pixel.
        EXPECT_DOUBLE_EQ(strip->positionX(),
                         ABSeekBar::kSideInset + std::round(bar->paintValues().progress * bar->barWidth()))
            << position.count();
    }
}

TEST_F(WaveformStripTest, TheEnvelopeFollowsTheOverviewAsItGrows)
{
    // Takes away the complete overview set up by the fixture, so that the growth starts from
    // nothing.
    strip->setOverview(nullptr);
    EXPECT_FALSE(strip->envelope().at(0).has_value()) << "no peaks, no envelope";
    // 1500 columns fill 1500 / 10 = 150 pixels, so 149 is the last one with peaks.
    strip->setOverview(overview(1500));
    EXPECT_TRUE(strip->envelope().at(149).has_value());
    EXPECT_FALSE(strip->envelope().at(150).has_value()) << "columns not computed yet stay empty";

    // Growing to 2500 columns fills the pixels from 150 up to 250, and the repaint has to stay
    // within them.
    const QRegion repainted = repaintedBy(strip, [&] { strip->setOverview(overview(2500)); });
    const QRect bounds = repainted.boundingRect();
    EXPECT_GE(bounds.left(), ABSeekBar::kSideInset + 150) << "only the columns that changed";
    EXPECT_LE(bounds.right(), ABSeekBar::kSideInset + 250);
    EXPECT_FALSE(repainted.isEmpty());
}

TEST_F(WaveformStripTest, ThePlayedPartIsDrawnInThePrimaryColour)
{
    // The position lies at pixel 150 of the bar. 120 is loud and played, 180 is loud and still to
    // come, and 250 is silent. Ten pixels above the middle lies within the loud peaks but away
    // from the centre line.
    strip->setPosition(15s);
    const QImage image = strip->grab().toImage();
    const int middle = WaveformStrip::kHeight / 2;
    EXPECT_EQ(image.pixel(at(120).x(), middle - 10), appColors().primary.rgb()) << "played";
    EXPECT_NE(image.pixel(at(180).x(), middle - 10), appColors().primary.rgb()) << "not played yet";
    EXPECT_NE(image.pixel(at(180).x(), middle - 10), image.pixel(at(250).x(), middle - 10))
        << "the waveform is drawn there, and silence is not";
}

TEST_F(WaveformStripTest, PositionReportsRepaintOnlyThePixelsThePositionPassed)
{
    strip->setPosition(10s);
    // Lets the repaint for 10 s happen now, so that it is not counted in the recordings below.
    QCoreApplication::processEvents();
    // 10'040 ms is 100.4 pixels and rounds to 100, where the position already is. 10'300 ms is
    // pixel 103.
    EXPECT_TRUE(repaintedBy(strip, [&] { strip->setPosition(10'040ms); }).isEmpty()) << "still the same pixel";
    const QRect bounds = repaintedBy(strip, [&] { strip->setPosition(10'300ms); }).boundingRect();
    EXPECT_FALSE(bounds.isEmpty());
    EXPECT_LE(bounds.width(), 12) << "three pixels of move and the line's width";
    // The area has to reach back to the old position as well, or the line drawn there would
    // remain.
    EXPECT_LE(bounds.left(), static_cast<int>(strip->positionX()) - 3);
}

TEST_F(WaveformStripTest, ClicksAndDragsSeekAndNothingElse)
{
    QTest::mouseClick(strip, Qt::LeftButton, {}, at(100));
    ASSERT_EQ(seeks.size(), 1U);
    EXPECT_EQ(seeks[0], 10'000ms);

    seeks.clear();
    QTest::mousePress(strip, Qt::LeftButton, {}, at(200));
    QTest::mouseMove(strip, at(250));
    QTest::mouseMove(strip, at(kBarWidth + 8));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, at(kBarWidth + 8));
    // The press and the two moves seek once each, and the release adds nothing. The last move ends
    // eight pixels past the bar and is held at the track's end.
    EXPECT_EQ(seeks, (std::vector<std::chrono::microseconds>{20'000ms, 25'000ms, 40'000ms}));

    // Shift and Alt mean nothing here: the loop is the seek bar's business.
    seeks.clear();
    QTest::mouseClick(strip, Qt::LeftButton, Qt::ShiftModifier, at(50));
    QTest::mouseClick(strip, Qt::LeftButton, Qt::AltModifier, at(60));
    EXPECT_EQ(seeks, (std::vector<std::chrono::microseconds>{5'000ms, 6'000ms}));
}

TEST_F(WaveformStripTest, KeysSeekByFiveSecondsAndToBothEnds)
{
    strip->setPosition(12s);
    const struct {
        Qt::Key key;
        std::chrono::milliseconds target;
    } cases[] = {{Qt::Key_Right, 17s}, {Qt::Key_Left, 7s}, {Qt::Key_Home, 0s}, {Qt::Key_End, 40s}};
    // The position stays at 12 s throughout, because nothing here feeds a seek back to the strip.
    // So Left gives 7 s and does not start from the 17 s of the case before.
    for (const auto& c : cases) {
        seeks.clear();
        QTest::keyClick(strip, c.key);
        ASSERT_EQ(seeks.size(), 1U) << c.key;
        EXPECT_EQ(seeks[0], c.target) << c.key;
    }
    // Five seconds back from 2 s would be -3 s, which is held at zero.
    strip->setPosition(2s);
    seeks.clear();
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(seeks, (std::vector<std::chrono::microseconds>{0s})) << "not before the start";
}

TEST_F(WaveformStripTest, WithoutADurationItIsDisabledAndTakesNoInput)
{
    strip->setDuration(std::nullopt);
    EXPECT_FALSE(strip->isEnabled());
    QTest::mouseClick(strip, Qt::LeftButton, {}, at(100));
    EXPECT_TRUE(seeks.empty());
    // A duration alone makes the strip usable again.
    strip->setDuration(kDuration);
    EXPECT_TRUE(strip->isEnabled());
}

}  // namespace
}  // namespace orvanta::test
