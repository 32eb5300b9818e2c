// The practice panel on the player page: what each control asks of the controller,
// what the panel shows of the run, and the tempo row while the trainer sets the speed.
#include "player_page_fixture.h"

#include "services/practice_settings_box.h"
#include "ui/widgets/practice_panel.h"
#include "ui/widgets/sections_panel.h"
#include "ui/widgets/tempo_row.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include <functional>

namespace orvanta::test {
namespace {

class PracticePanelTest : public PlayerPageTest {
public:
    // Both helpers ask again on each call, so a check made after an action sees the page and
    // settings as that action left them.
    PracticePanel* panel() const { return page->practicePanel(); }
    const PracticeSettings& settings() const { return controller().practiceSettings.value(); }

    // Types the number into the box and leaves it with Return, as a user does.
    static void enter(QAbstractSpinBox* box, const QString& number)
    {
        // Selecting everything first makes the typed digits replace the old number instead of
        // being inserted into it. Return makes the spin box read its text and take the value, and
        // flush() lets the resulting events run before the caller checks anything.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, number);
        QTest::keyClick(box, Qt::Key_Return);
        flush();
    }
};

// Beside the sections on a wide window, below them on a narrow one.
TEST_F(PracticePanelTest, SitsBesideOrBelowTheSectionsAndWaitsForATrack)
{
    // The two widths get different layouts. makePage() runs in each round, so the second width
    // also starts without a track and the disabled state is checked for both.
    for (const int width : {1280, 900}) {
        SCOPED_TRACE(width);
        makePage(true, {width, 800});
        const QRect sections = page->sectionsPanel()->geometry();
        const QRect practice = panel()->geometry();
        if (width == 1280) {
            EXPECT_EQ(practice.top(), sections.top());
            // QRect::right() is the last column inside the rectangle, so "greater than" means that
            // the two panels share no column; bottom() works the same way for rows.
            EXPECT_GT(practice.left(), sections.right());
        } else {
            EXPECT_GT(practice.top(), sections.bottom());
            EXPECT_EQ(practice.left(), sections.left());
        }
        EXPECT_FALSE(panel()->isEnabled());
        EXPECT_EQ(panel()->passesLabel()->text(), QStringLiteral("Durchgänge: 0"));
        loadOneTrack();
        EXPECT_TRUE(panel()->isEnabled());
    }
}

// Each control changes its own setting and leaves the others as they were.
TEST_F(PracticePanelTest, EachControlAsksForItsSettingAndTheTrackKeepsIt)
{
    makePage();
    const TrackItemPtr track = loadOneTrack();
    // One user action, and the condition that has to hold from then on.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool(const PracticeSettings&)> holds;
    };
    // Speeds are typed in percent and kept as fractions: 70 has to arrive as 0.7 and 10 as 0.1.
    // The comparison is exact, so a conversion that yields a neighbouring double fails here.
    const Case cases[] = {
        {"stop after", [&] { click(panel()->stopAfterBox()); },
         [](const PracticeSettings& s) { return s.stopAfterEnabled; }},
        {"its passes", [&] { enter(panel()->stopAfterPasses(), "8"); },
         [](const PracticeSettings& s) { return s.stopAfterPasses == 8; }},
        {"trainer", [&] { click(panel()->trainerBox()); },
         [](const PracticeSettings& s) { return s.trainerEnabled; }},
        {"start", [&] { enter(panel()->trainerStart(), "70"); },
         [](const PracticeSettings& s) { return s.trainerStartSpeed == 0.7; }},
        {"step", [&] { enter(panel()->trainerStep(), "10"); },
         [](const PracticeSettings& s) { return s.trainerStep == 0.1; }},
        {"every", [&] { enter(panel()->trainerEvery(), "3"); },
         [](const PracticeSettings& s) { return s.trainerEveryPasses == 3; }},
        {"target", [&] { enter(panel()->trainerTarget(), "95"); },
         [](const PracticeSettings& s) { return s.trainerTargetSpeed == 0.95; }},
        {"count-in", [&] { click(panel()->countInBox()); },
         [](const PracticeSettings& s) { return s.countInEnabled; }},
        {"clicks", [&] { enter(panel()->countInClicks(), "2"); },
         [](const PracticeSettings& s) { return s.countInClicks == 2; }},
        {"BPM", [&] { enter(panel()->countInBpm(), "92.5"); },
         [](const PracticeSettings& s) { return s.countInBpm == 92.5; }},
        {"every pass", [&] { click(panel()->countInEveryPass()); },
         [](const PracticeSettings& s) { return s.countInEveryPass; }},
        {"rest", [&] { enter(panel()->rest(), "1.5"); },
         [](const PracticeSettings& s) { return s.restSeconds == 1.5; }},
    };
    // After each action the conditions of all earlier cases are checked again, not just the
    // newest. After "trainer", the third case, three conditions are checked, so a control that
    // resets another one's setting is caught at once and named in the message.
    std::vector<const Case*> done;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        done.push_back(&c);
        for (const Case* earlier : done)
            EXPECT_TRUE(earlier->holds(settings())) << "after " << c.what << ": " << earlier->what;
    }
    // The gap combines the last cases: 2 clicks at 92.5 BPM, before every pass, then 1.5 seconds
    // of rest.
    EXPECT_EQ(audio->passGaps(), (PassGaps{2, 92.5, true, 1.5}));
    EXPECT_EQ(storage.practiceSettings().settingsFor(track->key), settings());
}

TEST_F(PracticePanelTest, ShowsThePassesTheGapAndTheTrainersPlace)
{
    makePage();
    loadOneTrack();
    controller().updateLoop(10.0, 20.0, true);
    // The step does not divide the way to the target evenly: 0.6 goes to 0.8, and the next step
    // would be 1.0, so it has to stop at 0.9.
    PracticeSettings trainer;
    trainer.trainerEnabled = true;
    trainer.trainerStartSpeed = 0.6;
    trainer.trainerStep = 0.2;
    trainer.trainerEveryPasses = 2;
    trainer.trainerTargetSpeed = 0.9;
    controller().setPracticeSettings(trainer);
    controller().play();
    flush();

    // wraps counts the wraps added in this row, not the total: 0, 1, 1 and 2 bring the passes to
    // 0, 1, 2 and 4.
    struct Step {
        int wraps;
        const char* passes;
        const char* trainer;
        int tempoShown;
    };
    // The second pass completes the first pair and raises the speed to 80 %, which starts a new
    // count of two; the fourth reaches the target, and no next speed is announced.
    const Step steps[] = {
        {0, "Durchgänge: 0", "Jetzt 60 %, nach 2 Durchgängen 80 %", 60},
        {1, "Durchgänge: 1", "Jetzt 60 %, nach 1 Durchgang 80 %", 60},
        {1, "Durchgänge: 2", "Jetzt 80 %, nach 2 Durchgängen 90 %", 80},
        {2, "Durchgänge: 4", "Jetzt 90 %, Ziel erreicht", 90},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.wraps; ++i)
            audio->wrap();
        flush();
        SCOPED_TRACE(step.passes);
        EXPECT_EQ(panel()->passesLabel()->text(), QString::fromUtf8(step.passes));
        EXPECT_EQ(panel()->trainerStatus()->text(), QString::fromUtf8(step.trainer));
        EXPECT_EQ(page->tempoRow()->slider()->value(), step.tempoShown) << "the row shows the trainer's speed";
        EXPECT_FALSE(page->tempoRow()->slider()->isEnabled());
        EXPECT_TRUE(page->tempoRow()->semitoneBox()->isEnabled()) << "the pitch is still the user's";
    }

    // A gap adds a suffix to the label and leaves the count at 4.
    audio->hearGap(PassGap::rest);
    flush();
    EXPECT_EQ(panel()->passesLabel()->text(), QStringLiteral("Durchgänge: 4 · Pause …"));
    audio->hearGap(PassGap::countIn);
    flush();
    EXPECT_EQ(panel()->passesLabel()->text(), QStringLiteral("Durchgänge: 4 · Einzählen …"));

    // The trainer was switched on through the controller, so this click turns it off only if the
    // box had followed that setting.
    click(panel()->trainerBox());
    flush();
    EXPECT_FALSE(panel()->trainerStatus()->isVisible());
    // The trainer ended at 90, so 100 shows that its speeds did not overwrite the track's own.
    EXPECT_EQ(page->tempoRow()->slider()->value(), 100) << "the track's own tempo again";
    EXPECT_TRUE(page->tempoRow()->slider()->isEnabled());
}

}  // namespace
}  // namespace orvanta::test
