/*
 * Tests the waveform strip and the loop magnifier inside the complete player page, together with
 * the controller, the preferences and the stored loops. Tests about peaks load a real audio file
 * through loadMusic() and wait until the overview is complete; the others use loadOneTrack() and a
 * duration of their choice. Actions go in through the controller, the mouse or the keyboard, and
 * flush() then delivers the pending events before the widgets are examined. Seeks are read from
 * audio->calls, which is cleared after the setup so that it holds just what the tested input
 * caused.
 */
#include "musical_signal.h"
#include "paint_recorder.h"
#include "player_page_fixture.h"

#include "float_wav_writer.h"
#include "services/preferences_box.h"
#include "ui/pages/loop_point_field.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/loop_magnifier.h"
#include "ui/widgets/peak_envelope.h"
#include "ui/widgets/waveform_strip.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <cmath>

namespace orvanta::test {
namespace {

// Goes into the written file and later turns the magnifier's seconds into frames, so both have to
// use the same rate.
constexpr int kRate = 8000;

class WaveformPageTest : public PlayerPageTest {
public:
    // Slot 1 holds a real audio file of that many seconds, loaded, its events delivered.
    TrackItemPtr loadMusic(double seconds)
    {
        const std::filesystem::path folder = dir / "music";
        std::filesystem::create_directories(folder);
        const std::vector<float> samples = musicalSignal(seconds, kRate, 1);
        tool::FloatWavWriter writer(folder / "song.wav", AudioFormat{kRate, 1});
        writer.write(samples.data(), static_cast<int>(samples.size()));
        // The file has to be finished before the folder is picked, since picking it is what makes
        // the slot read its tracks.
        writer.finish();
        dialogs.answer(qstr(folder));
        click(page->slotArea()->panel(1)->pickDirectoryButton());
        const TrackItemPtr track = controller().slotStates().at(1)->tracks.at(0);
        // Set before the track is selected, so that the length is known when it loads. 20.0
        // seconds become 20000 ms.
        audio->setDurationFor(track->path, std::chrono::milliseconds(std::llround(seconds * 1000)));
        controller().selectTrack(0, 1);
        flush();
        return track;
    }

    // Pixel columns of the strip with peaks drawn, and those that stand out of silence.
    std::pair<int, int> drawnColumns() const
    {
        const PeakEnvelope& envelope = page->waveformStrip()->envelope();
        std::pair<int, int> drawn{0, 0};
        // A silent column has a peak of zero and counts in the first number alone. A column
        // without peaks counts in neither, and the && keeps it from being dereferenced.
        for (int x = 0; x < envelope.width(); ++x) {
            drawn.first += envelope.at(x) ? 1 : 0;
            drawn.second += envelope.at(x) && envelope.at(x)->max > 0.2F ? 1 : 0;
        }
        return drawn;
    }

    // False both while there is no overview yet and while it is still being filled, so a test can
    // poll it.
    bool overviewComplete() const
    {
        const PeakSpanPtr& overview = controller().waveform.value();
        return overview && overview->complete();
    }

    // The magnifier's x of a moment, in the magnifier's own coordinates.
    QPoint onMagnifier(double seconds) const
    {
        // Mouse events are sent at whole pixels, so the position is rounded, and a test that needs
        // exact times has to zoom in first.
        LoopMagnifier* magnifier = page->loopMagnifier();
        return {static_cast<int>(std::lround(magnifier->xOf(seconds))), magnifier->waveArea().center().y()};
    }
};

TEST_F(WaveformPageTest, TheMenuEntryShowsOrHidesTheStripAndIsRemembered)
{
    makePage();
    QAction* entry = page->showWaveformAction();
    ASSERT_EQ(page->menu()->actions().indexOf(entry), 1) << "the second entry, after Tools";
    EXPECT_EQ(entry->text(), QStringLiteral("Wellenform anzeigen"));
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_TRUE(entry->isChecked()) << "shown until chosen otherwise";
    EXPECT_TRUE(page->waveformStrip()->isVisible());

    entry->trigger();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(page->waveformStrip()->isVisible());
    EXPECT_TRUE(page->seekBar()->isVisible()) << "the seek bar stays";
    EXPECT_FALSE(storage.preferences().getShowWaveform());

    // The next start shows it as it was left.
    app.reset();
    // The preferences live in the storage, which outlasts the app, so a new page on it acts like
    // the next start. Pointers taken from the first page, such as `entry`, must not be used from
    // here on.
    makePage();
    EXPECT_FALSE(page->showWaveformAction()->isChecked());
    EXPECT_FALSE(page->waveformStrip()->isVisible());
    page->showWaveformAction()->trigger();
    EXPECT_TRUE(page->waveformStrip()->isVisible());
    EXPECT_TRUE(storage.preferences().getShowWaveform());
}

TEST_F(WaveformPageTest, TheStripStandsAboveTheSeekBarAlignedWithIt)
{
    makePage();
    WaveformStrip* strip = page->waveformStrip();
    ABSeekBar* bar = page->seekBar();
    EXPECT_EQ(strip->geometry().left(), bar->geometry().left());
    EXPECT_EQ(strip->width(), bar->width());
    EXPECT_LT(strip->geometry().bottom(), bar->geometry().top());
    EXPECT_EQ(strip->height(), WaveformStrip::kHeight);
    EXPECT_FALSE(strip->isEnabled()) << "no track, nothing to seek in";
}

TEST_F(WaveformPageTest, ALoadedTrackFillsInItsWaveformWhileTheNextOneStartsEmpty)
{
    makePage();
    loadMusic(20.0);
    // The peaks arrive bit by bit, and qWaitFor keeps the event loop running so that they can be
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overviewComplete(); }, 20'000));
    flush();
    WaveformStrip* strip = page->waveformStrip();
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_GT(strip->envelope().width(), 1000);
    EXPECT_EQ(drawnColumns().first, strip->envelope().width()) << "every column";
    EXPECT_GT(drawnColumns().second, strip->envelope().width() / 10) << "music, not a flat line";

    // Another track: the old waveform goes at once.
    fillFolderSlot(2, {QStringLiteral("other.mp3")}, "other");
    controller().selectTrack(0, 2);
    // There is deliberately no flush() before these checks: the old peaks have to be gone when
    // selectTrack returns, not after the next round of events.
    EXPECT_EQ(controller().waveform.value(), nullptr);
    EXPECT_EQ(drawnColumns().first, 0);
}

TEST_F(WaveformPageTest, TheStripSeeksAndNeverMovesTheLoop)
{
    makePage();
    const TrackItemPtr track = loadOneTrack(seconds(100));
    controller().updateLoop(40.0, 60.0, true);
    // Drops the calls made by loading the track and setting the loop.
    audio->calls.clear();
    WaveformStrip* strip = page->waveformStrip();
    const int x = ABSeekBar::kSideInset + static_cast<int>(strip->barWidth() * 0.5);
    click(strip, QPoint(x, 10));
    QTest::mouseClick(strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(x, 10));
    // Worked out from the whole pixel that was clicked, not from the middle of the track. On a bar
    // 1001 pixels wide, pixel 500 stands for 49950 ms, not 50000.
    const auto ms = std::llround((x - ABSeekBar::kSideInset) / strip->barWidth() * 100'000);
    // Two equal seeks: the click with Shift does the same as the plain one.
    EXPECT_EQ(audio->calls, QStringList(2, QStringLiteral("seek %1ms").arg(ms)));
    const TrackLoopPtr stored = storage.getTrackLoop(track->key);
    EXPECT_EQ(stored->a, 40.0);
    EXPECT_EQ(stored->b, 60.0);
}

TEST_F(WaveformPageTest, TheMagnifierSitsBelowTheLoopFieldsAndStoresADragToTheMillisecond)
{
    makePage();
    const TrackItemPtr track = loadOneTrack(seconds(100));
    LoopMagnifier* magnifier = page->loopMagnifier();
    EXPECT_FALSE(magnifier->isVisible()) << "no loop shown";
    controller().updateLoop(10.0, 20.0, true);
    flush();
    ASSERT_TRUE(magnifier->isVisible());
    const QWidget* card = page->fieldA()->parentWidget()->parentWidget();
    // Both heights are mapped to the card, because geometry() is relative to the direct parent and
    // the widgets do not share one. mapTo needs the card to be an ancestor of each.
    const int fieldsBottom = page->fieldA()->mapTo(card, QPoint(0, page->fieldA()->height())).y();
    EXPECT_GE(magnifier->mapTo(card, QPoint(0, 0)).y(), fieldsBottom);
    EXPECT_GT(magnifier->mapTo(card, magnifier->waveArea().topLeft()).y(), fieldsBottom);
    EXPECT_EQ(page->fieldA()->text(), QStringLiteral("10.0"));

    // Asks for far more zoom than is allowed, so the view stops at its finest scale of one
    // millisecond per pixel. From there on, pixels can be read as milliseconds.
    magnifier->zoomAround(onMagnifier(10.0).x(), 1e-6);
    ASSERT_DOUBLE_EQ(magnifier->secondsPerPixel(), 0.001);
    const QPoint from = onMagnifier(10.0);
    QTest::mousePress(magnifier, Qt::LeftButton, {}, from);
    QTest::mouseMove(magnifier, from + QPoint(3, 0));
    QTest::mouseMove(magnifier, from + QPoint(7, 0));
    QTest::mouseRelease(magnifier, Qt::LeftButton, {}, from + QPoint(7, 0));
    // Seven pixels from the start of the drag make 10.0 + 0.007. Exact equality holds only if the
    // result is rounded to the millisecond, and the stop at three pixels must not be added on top.
    EXPECT_EQ(controller().loop.value()->a, 10.007);
    EXPECT_EQ(storage.getTrackLoop(track->key)->a, 10.007);
    EXPECT_EQ(storage.getTrackLoop(track->key)->b, 20.0);
    EXPECT_EQ(page->fieldA()->text(), QStringLiteral("10.007"));
}

TEST_F(WaveformPageTest, KeysGoToTheFocusedMagnifierBeforeThePagesShortcuts)
{
    makePage();
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    loadOneTrack(seconds(100));
    controller().updateLoop(10.0, 20.0, true);
    // Far from both loop points, so that a B taken from the position would show up as 50 instead
    // of 20.01.
    audio->reportPosition(seconds(50));
    flush();
    audio->calls.clear();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Sent to the window and not to a widget, so that Qt looks for shortcuts and the focused
        // widget as it does for real keys.
        QTest::keyClick(app->windowHandle(), key, modifiers);
        flush();
    };

    page->loopMagnifier()->setFocus();
    press(Qt::Key_Right);
    EXPECT_EQ(controller().loop.value()->a, 10.001) << "a millisecond, not five seconds of seeking";
    press(Qt::Key_B);
    // With Shift a step is ten milliseconds: 20.0 becomes 20.01.
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(controller().loop.value()->b, 20.01) << "B chosen, not set to the position";
    EXPECT_TRUE(audio->calls.isEmpty());
    // The page's own step moves A from 10.001 to 10.011, although the magnifier has B chosen.
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(controller().loop.value()->a, 10.011) << "what the magnifier leaves is still the page's";

    // Home is the page's jump to A; on the strip it is the start of the track. (The end
    // would lie past B, where the enabled loop may jump back on the next position report.)
    page->waveformStrip()->setFocus();
    press(Qt::Key_Home);
    EXPECT_EQ(audio->calls, QStringList{QStringLiteral("seek 0ms")});

    page->setFocus();
    // A takes the position left by the jump to the start, not the 50 seconds reported before it.
    press(Qt::Key_A);
    EXPECT_EQ(controller().loop.value()->a, 0.0) << "elsewhere A is the page's shortcut again";
}

TEST_F(WaveformPageTest, TheMagnifierGetsFinerPeaksOfARealTrack)
{
    makePage();
    loadMusic(30.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overviewComplete(); }, 20'000));
    controller().updateLoop(12.0, 12.5, true);
    flush();
    LoopMagnifier* magnifier = page->loopMagnifier();
    ASSERT_TRUE(magnifier->isVisible());
    // The finer peaks come later than the loop, so the pointer is checked before use. The factor
    // 1.01 leaves room for columns that do not match a pixel exactly.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return magnifier->detail() && magnifier->detail()->secondsPerColumn() <= magnifier->secondsPerPixel() * 1.01; },
        10'000));
    const PeakSpan& detail = *magnifier->detail();
    // The peaks have to cover the whole visible stretch. A view starting at 12.0 s needs them from
    // frame 96000 or earlier.
    EXPECT_LE(detail.startFrame, std::llround(magnifier->viewStart() * kRate));
    EXPECT_GE(detail.endFrame, std::llround((magnifier->viewStart() + magnifier->viewSeconds()) * kRate));
}

TEST_F(WaveformPageTest, PositionReportsRepaintOnlyASlimPartOfTheStrip)
{
    makePage();
    loadOneTrack(seconds(100));
    // Brings the strip to a settled state first, so that the recording below holds just the move.
    // Half a second of 100 is 0.5 percent of the bar, or five pixels on a bar of 1000.
    audio->reportPosition(std::chrono::milliseconds(10'000));
    flush();
    const QRect repainted = repaintedBy(page->waveformStrip(), [&] {
        audio->reportPosition(std::chrono::milliseconds(10'500));
        flush();
    }).boundingRect();
    EXPECT_FALSE(repainted.isEmpty());
    EXPECT_LT(repainted.width(), 20);
}

}  // namespace
}  // namespace orvanta::test
