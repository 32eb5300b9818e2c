/*
 * Drives the player page through its own widgets and checks what follows on the page, in the
 * controller's values, in the storage and in the calls the audio double records. A test seeds the
 * storage if it needs to, builds the page with makePage(), and calls loadOneTrack() where a loaded
 * track is needed. The loop, volume and position tests cover both directions: input on a widget
 * has to reach the controller, and a value changed elsewhere has to reach the widget. Reports from
 * the audio side are followed by flush() before the page's text is read.
 */
#include "drag_and_drop.h"
#include "player_page_fixture.h"

#include "ui/pages/loop_point_field.h"
#include "ui/pages/tools_page.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/drop_overlay.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/message_banner.h"
#include "ui/widgets/playback_state_icon.h"
#include "ui/widgets/slot_track_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace orvanta::test {
namespace {

// Lets posted layout requests and window-system events through.
void settle()
{
    // Handling one layout request can post the next, for example from the window down to the slot
    // panels, so a single pass could stop halfway. Four rounds are a fixed bound, not a wait until
    // the queue is empty.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// Replaces the whole text and then presses the key on the inner line edit, so what was in the
// field before has no part in the result. The text alone commits nothing; the key does.
void submit(LoopPointField* field, const QString& typed, Qt::Key key = Qt::Key_Return,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    field->edit()->setText(typed);
    QTest::keyClick(field->edit(), key, modifiers);
}

TEST_F(PlayerPageTest, FirstStartWithoutATrack)
{
    makePage();
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Kein Track geladen"));
    EXPECT_EQ(page->fieldA()->text(), QStringLiteral("0.0"));
    // B reads "-1" without a decimal while A reads "0.0": a negative B has this one fixed text,
    // whatever its exact value.
    EXPECT_EQ(page->fieldB()->text(), QStringLiteral("-1"));
    EXPECT_EQ(page->fieldA()->label(), QStringLiteral("A (Sekunden)"));
    EXPECT_EQ(page->fieldB()->label(), QStringLiteral("B (Sekunden)"));
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
    EXPECT_EQ(page->stopwatchLabel()->text(), QStringLiteral("Stopuhr: 00:00"));
    // The slider's maximum stands for volume 1.0, so the check does not depend on the slider's
    // range.
    EXPECT_EQ(page->volumeSlider()->value(), page->volumeSlider()->maximum()) << "volume 1.0";
    EXPECT_FALSE(page->playFromABox()->isChecked());
    EXPECT_FALSE(page->loopEnabledBox()->isChecked());
    EXPECT_FALSE(page->banner()->isVisible());

    // The buttons that act on a track wait for one, as does the loop box. The two fields do not,
    // because a loop can be typed in before a track is loaded.
    const std::vector<std::pair<QWidget*, bool>> enabling = {
        {page->playButton(), false},
        {page->pauseButton(), false},
        {page->stopButton(), false},
        {page->setAButton(), false},
        {page->setBButton(), false},
        {page->loopEnabledBox(), false},
        {page->playFromABox(), true},
        {page->fieldA(), true},
        {page->fieldB(), true},
        {page->volumeSlider(), true},
        {page->slotArea()->panel(1)->pickDirectoryButton(), true},
        {page->slotArea()->panel(3)->pickFilesButton(), true},
    };
    for (const auto& [control, enabled] : enabling)
        EXPECT_EQ(control->isEnabled(), enabled) << control->metaObject()->className();
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(page->slotArea()->panel(slot)->sourceLabel()->text(), QStringLiteral("[Leer]"));
}

TEST_F(PlayerPageTest, ALoadedTrackEnablesTransportAndTheLoopControls)
{
    makePage();
    loadOneTrack();
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("song.mp3"));
    // The list mixes pointer types, so its element type is spelled out; a bare braced list could
    // not deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{page->playButton(), page->pauseButton(),
                                                            page->stopButton(), page->setAButton(),
                                                            page->setBButton(), page->loopEnabledBox()})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    // The track lasts 185 s, which is 3 min 5 s.
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("00:00 / 03:05"));
}

TEST_F(PlayerPageTest, ThePlayStateShowsBeforeTheTitleAndOnItsTransportButton)
{
    makePage();
    // No state is an empty optional and differs from stopped, which the first step below expects
    // as soon as a track is loaded.
    EXPECT_EQ(page->stateIcon()->shownState(), std::nullopt) << "no track, no state";
    loadOneTrack();
    struct Step {
        QPushButton* click;
        AudioPlaybackState shown;
        QPushButton* marked;
        const char* name;
    };
    // The steps run in this order, each starting from the state the one before left. The first has
    // no click and checks the state that loading alone gives.
    const Step steps[] = {
        {nullptr, AudioPlaybackState::stopped, page->stopButton(), "Gestoppt"},
        {page->playButton(), AudioPlaybackState::playing, page->playButton(), "Spielt"},
        {page->pauseButton(), AudioPlaybackState::paused, page->pauseButton(), "Pausiert"},
        {page->stopButton(), AudioPlaybackState::stopped, page->stopButton(), "Gestoppt"},
    };
    for (const Step& step : steps) {
        if (step.click != nullptr)
            click(step.click);
        flush();
        EXPECT_EQ(page->stateIcon()->shownState(), step.shown) << step.name;
        EXPECT_EQ(page->stateIcon()->accessibleName(), QString::fromUtf8(step.name));
        EXPECT_FALSE(page->stateIcon()->pixmap().isNull()) << step.name;
        // All three buttons are checked in each step, so a mark left behind on the previous button
        // fails as well as a missing one.
        for (QPushButton* button : {page->playButton(), page->pauseButton(), page->stopButton()}) {
            EXPECT_EQ(button->property("transportActive").toBool(), button == step.marked)
                << step.name << " " << button->text().toStdString();
        }
    }
    // Geometry is relative to the parent widget, so this comparison relies on the icon and the
    // title sharing one.
    EXPECT_LT(page->stateIcon()->geometry().right(), page->titleLabel()->geometry().left()) << "before the title";
    // The marked button looks different from its unmarked self.
    click(page->playButton());
    flush();
    // A property can change without the button being styled anew, so the pictures are compared
    // too. The same button is taken twice, first while playing and then after the mark has moved
    // to pause.
    const QImage marked = page->playButton()->grab().toImage();
    click(page->pauseButton());
    flush();
    EXPECT_NE(page->playButton()->grab().toImage(), marked);
}

TEST_F(PlayerPageTest, ControlsEachMakeTheirOneCall)
{
    makePage();
    const TrackItemPtr track = loadOneTrack();

    click(page->playButton());
    click(page->pauseButton());
    click(page->stopButton());
    // The list is compared whole and in order, so one click that makes two calls fails, as does a
    // call nobody clicked for.
    EXPECT_EQ(audio->calls, (QStringList{"resume", "pause", "stop"}));

    // 12,345 ms is stored as 12.3 s: the button sets A to a tenth of a second.
    audio->reportPosition(milliseconds(12'345));
    flush();
    click(page->setAButton());
    // 184,750 ms is 250 ms short of the 185 s end. That is inside the 300 ms margin, so B becomes
    // -1 and not a time near 184.7.
    audio->reportPosition(milliseconds(184'750));
    flush();
    click(page->setBButton());
    click(page->loopEnabledBox());
    EXPECT_EQ(controller().loop.value()->a, 12.3);
    EXPECT_EQ(controller().loop.value()->b, -1.0) << "within 300 ms of the end";
    EXPECT_TRUE(controller().loop.value()->enabled);
    EXPECT_TRUE(page->loopEnabledBox()->isChecked());
    // The loop is stored under the track's key, so it is looked up there and not only in the
    // controller.
    EXPECT_TRUE(storage.getTrackLoop(track->key)->enabled);

    click(page->playFromABox());
    EXPECT_TRUE(storage.getPlayFromAAfterTrackChange());
    EXPECT_TRUE(page->playFromABox()->isChecked());
}

TEST_F(PlayerPageTest, TheVolumeSliderJumpsWhereItIsTappedAndStoresEveryChange)
{
    makePage();
    QSlider* slider = page->volumeSlider();
    // A tap at a quarter of the width has to land near 0.25 at once. The bounds below are loose
    // because the handle and the margins of the groove shift the exact value with the style.
    click(slider, QPoint(slider->width() / 4, slider->height() / 2));
    const double tapped = controller().volume.value();
    EXPECT_GT(tapped, 0.1);
    EXPECT_LT(tapped, 0.4);
    EXPECT_EQ(storage.getVolume(), tapped);
    // The volume keeps its full precision while the slider holds whole steps, so the expected
    // position is the rounded product.
    EXPECT_EQ(slider->value(), static_cast<int>(std::lround(tapped * slider->maximum())));

    // A change of the volume from elsewhere moves the slider without calling back.
    controller().volume.set(0.75);
    // Multiplying before dividing keeps the integer arithmetic from rounding early.
    EXPECT_EQ(slider->value(), slider->maximum() * 3 / 4);
    // The stored volume is still the tapped one: the slider's own move must not be taken for a
    // user's change, or 0.75 would have been written here.
    EXPECT_EQ(storage.getVolume(), tapped);
}

TEST_F(PlayerPageTest, SubmittedFieldsCommitOnlyFiniteNumbers)
{
    makePage();
    const TrackItemPtr track = loadOneTrack();
    // Each row gives the text typed, the number then stored and the text the field ends up with. A
    // comma counts as the decimal sign, A turns 0.05 and less into 0 while 0.06 stays, and B keeps
    // a negative number as typed but shows "-1". The stored value is not rounded, only the text:
    // 12.3456 is stored and "12.346" shown. Refused input stays in the field as typed; 1e999
    // belongs there because it is beyond the range of a double.
    const struct {
        char field;
        const char* typed;
        std::optional<double> stored;  // nullopt: nothing happens
        const char* shownAfter;
    } cases[] = {
        {'A', "1,5", 1.5, "1.5"},
        {'A', "0,05", 0.0, "0.0"},
        {'A', "-2", 0.0, "0.0"},
        {'A', "0.06", 0.06, "0.06"},
        {'A', "12.3456", 12.3456, "12.346"},
        {'A', " 2.5 ", 2.5, "2.5"},
        {'A', "1e1", 10.0, "10.0"},
        {'A', "abc", std::nullopt, "abc"},
        {'A', "nan", std::nullopt, "nan"},
        {'A', "inf", std::nullopt, "inf"},
        {'A', "", std::nullopt, ""},
        {'A', "1.000,5", std::nullopt, "1.000,5"},
        {'B', "-0,5", -0.5, "-1"},
        {'B', "12.34", 12.34, "12.34"},
        {'B', "0", 0.0, "0.0"},
        {'B', "-inf", std::nullopt, "-inf"},
        {'B', "NaN", std::nullopt, "NaN"},
        {'B', "1e999", std::nullopt, "1e999"},
    };
    for (const auto& c : cases) {
        // Every row starts from 3.0 and 7.0, two values no row stores, so a commit shows and so
        // does an unwanted change to the other end.
        controller().updateLoop(3.0, 7.0);
        const TrackLoopPtr before = controller().loop.value();
        LoopPointField* field = c.field == 'A' ? page->fieldA() : page->fieldB();
        submit(field, QString::fromUtf8(c.typed));

        const TrackLoopPtr after = controller().loop.value();
        const std::string label = std::string(1, c.field) + " '" + c.typed + "'";
        if (c.stored) {
            EXPECT_EQ(c.field == 'A' ? after->a : after->b, *c.stored) << label;
            // Submitting one field must leave the other end alone: 7.0 for B after a row for A,
            // 3.0 for A after a row for B.
            EXPECT_EQ(c.field == 'A' ? after->b : after->a, c.field == 'A' ? 7.0 : 3.0) << label;
            const TrackLoopPtr stored = storage.getTrackLoop(track->key);
            EXPECT_EQ(c.field == 'A' ? stored->a : stored->b, *c.stored) << label;
        } else {
            // This compares the pointers, not the numbers, so a new loop object with equal values
            // would also count as a change.
            EXPECT_EQ(after, before) << label;
        }
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shownAfter)) << label;
    }
}

TEST(LoopPointFieldText, ShowsUpToThreeDecimalsAndAtLeastOne)
{
    // Trailing zeros go, but one decimal stays: 0.0004 rounds to 0.000 and is shown as "0.0".
    // Large values are written out without an exponent. -0.5 keeps its digits here; the fixed "-1"
    // comes from field B, not from this function.
    const std::pair<double, const char*> cases[] = {
        {12.0, "12.0"},   {12.34, "12.34"}, {12.345, "12.345"}, {12.3456, "12.346"}, {0.0, "0.0"},
        {0.001, "0.001"}, {0.0004, "0.0"},  {100.1, "100.1"},   {-0.5, "-0.5"},      {1e21, "1000000000000000000000.0"},
    };
    for (const auto& [seconds, shown] : cases)
        EXPECT_EQ(LoopPointField::secondsText(seconds), QString::fromUtf8(shown)) << seconds;
    // NaN has no digits to trim or fill up, so it must come out bare, without a decimal added.
    EXPECT_EQ(LoopPointField::secondsText(std::nan("")), QStringLiteral("nan"));
}

TEST_F(PlayerPageTest, ReturnAndTheKeypadsEnterSubmit)
{
    makePage();
    const TrackLoopPtr before = controller().loop.value();
    // Typing "2" after "4" leaves "42" in the field, a valid number that is still not committed.
    page->fieldA()->edit()->setText(QStringLiteral("4"));
    QTest::keyClicks(page->fieldA()->edit(), QStringLiteral("2"));
    EXPECT_EQ(controller().loop.value(), before) << "typing alone changes nothing";
    // The rows build on each other, and a and b are both ends after the row: 42 and -1, then 42
    // and 50, then 7 and 50. The main key arrives as Key_Return, the keypad's as Key_Enter with
    // the keypad modifier, so both need a row.
    const struct {
        LoopPointField* field;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double a;
        double b;
    } cases[] = {
        {page->fieldA(), "42", Qt::Key_Return, Qt::NoModifier, 42.0, -1.0},
        {page->fieldB(), "50", Qt::Key_Enter, Qt::KeypadModifier, 42.0, 50.0},
        {page->fieldA(), "7", Qt::Key_Enter, Qt::KeypadModifier, 7.0, 50.0},
    };
    for (const auto& c : cases) {
        submit(c.field, QString::fromUtf8(c.typed), c.key, c.modifiers);
        // Without a track the loop changes in memory.
        EXPECT_EQ(controller().loop.value()->a, c.a) << c.typed;
        EXPECT_EQ(controller().loop.value()->b, c.b) << c.typed;
    }
}

TEST_F(PlayerPageTest, LoopChangesRewriteTheFieldsOnlyWhereTheTextDiffers)
{
    makePage();
    loadOneTrack();
    QLineEdit* editA = page->fieldA()->edit();
    QLineEdit* editB = page->fieldB()->edit();

    controller().updateLoop(1.5, 20.25);
    EXPECT_EQ(editA->text(), QStringLiteral("1.5"));
    EXPECT_EQ(editB->text(), QStringLiteral("20.25"));

    // The same A again (a new loop value all the same): the caret and selection stay.
    editA->setSelection(0, 2);
    // Only A is passed, so B stays at 20.25. Setting the text again, even to the same "1.5", would
    // drop the selection of its first two characters, which is how a needless rewrite is noticed.
    controller().updateLoop(1.5);
    EXPECT_EQ(editA->selectedText(), QStringLiteral("1."));

    // A field being edited is overwritten when the loop changes its text.
    editB->setText(QStringLiteral("33"));
    // An empty optional leaves A as it is, so only B changes here.
    controller().updateLoop(std::nullopt, -1.0);
    EXPECT_EQ(editB->text(), QStringLiteral("-1"));
    // Zero is a real value for B and is shown as a number; only a negative B turns into "-1".
    controller().updateLoop(std::nullopt, 0.0);
    EXPECT_EQ(editB->text(), QStringLiteral("0.0"));
}

TEST_F(PlayerPageTest, SlotPanelsStandSideBySideFrom1100PixelsOfAvailableWidth)
{
    makePage();
    // Both sides of the limit are tried in a low window, where the content needs scrolling, and in
    // a very tall one. The rows also alternate, so the layout has to switch in both directions on
    // the same page.
    const struct {
        int available;
        int windowHeight;
        bool sideBySide;
    } cases[] = {
        {1099, 800, false}, {1100, 800, true}, {1099, 2400, false}, {1100, 2400, true}, {600, 800, false},
    };
    // These two flags prove that the heights in the table still do their job. Without them the
    // width check could pass although no row ever had a scroll bar.
    bool seenWithBar = false;
    bool seenWithoutBar = false;
    for (const auto& c : cases) {
        // The window is 32 pixels wider than the slot area it should give, so 1100 available
        // pixels need a window of 1132. The first check below confirms that this difference still
        // holds.
        app->resize(c.available + 32, c.windowHeight);
        settle();
        const std::string label = std::to_string(c.available) + "x" + std::to_string(c.windowHeight);
        const bool barShown = page->scrollArea()->verticalScrollBar()->isVisible();
        (barShown ? seenWithBar : seenWithoutBar) = true;
        EXPECT_EQ(page->slotArea()->width(), c.available) << label << " the scroll bar takes no width";
        EXPECT_EQ(page->slotArea()->isSideBySide(), c.sideBySide) << label;

        const QRect first = page->slotArea()->panel(1)->geometry();
        const QRect second = page->slotArea()->panel(2)->geometry();
        const QRect third = page->slotArea()->panel(3)->geometry();
        EXPECT_EQ(first.topLeft(), QPoint(4, 4)) << label;
        if (c.sideBySide) {
            EXPECT_EQ(second.top(), first.top()) << label;
            EXPECT_EQ(third.top(), first.top()) << label;
            EXPECT_NEAR(second.width(), first.width(), 1) << label;
            EXPECT_NEAR(third.width(), first.width(), 1) << label;
            // Each panel gets a third of the width less 8 pixels: 1100 / 3 is 366, which leaves
            // 358. The tolerance of one pixel covers the remainder of the division.
            EXPECT_NEAR(first.width(), c.available / 3 - 8, 1) << label;
        } else {
            EXPECT_EQ(second.left(), first.left()) << label;
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the
            // first row below it; the 8 is the gap between panels.
            EXPECT_EQ(second.top(), first.bottom() + 1 + 8) << label;
            EXPECT_EQ(third.top(), second.bottom() + 1 + 8) << label;
            // Stacked panels take the full width less 4 pixels on each side.
            EXPECT_EQ(first.width(), c.available - 8) << label;
        }
    }
    EXPECT_TRUE(seenWithBar && seenWithoutBar) << "both kinds of window were tried";
}

TEST_F(PlayerPageTest, TheBannerShowsTheErrorAndOkRemovesItAtOnce)
{
    makePage();
    loadOneTrack();
    // The failure is armed before the click and hits the next resume only. Its text then appears
    // in the banner after the name of the action.
    audio->failNext("resume", "no device");
    click(page->playButton());
    ASSERT_TRUE(page->banner()->isVisible());
    EXPECT_EQ(page->banner()->text(), QStringLiteral("Play fehlgeschlagen: no device"));

    // The spies are set up after the failure, so they count only what the OK button causes: the
    // message is cleared without a changed signal, and the page redraws itself once.
    QSignalSpy changed(&controller(), &PlayerController::changed);
    QSignalSpy redrawn(page, &PlayerPage::redrawn);
    click(page->banner()->okButton());
    EXPECT_FALSE(page->banner()->isVisible());
    EXPECT_FALSE(controller().errorMessage.has_value());
    EXPECT_EQ(changed.count(), 0) << "the controller is not notified";
    EXPECT_EQ(redrawn.count(), 1);
}

// What a file manager drops on a slot fills that slot as a pick would; what cannot fill
// it is shown as refused while it hovers and told in the banner when it is let go,
// with the slot left as it was.
TEST_F(PlayerPageTest, FilesOrAFolderDroppedOnASlotFillItOrAreToldInTheBanner)
{
    makePage();
    // The files are written out of order and with a text file among them, so the folder's track
    // list has to be both filtered and sorted to match.
    const QString folder = writeFolder({"b.mp3", "a.ogg", "notes.txt"}, "Etüden");
    const QString other = writeFolder({"c.flac"}, "Sammlung");
    const auto url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };
    struct Case {
        const char* name;
        QStringList urls;
        std::optional<SlotMode> mode;  // none: refused
        QString labelOrMessage;
        QStringList tracks;
    };
    // The fourth value is the exact label of the slot for an accepted row and a part of the
    // banner's text for a refused one. A folder skips notes.txt silently, but a drop of single
    // files is refused as a whole if one cannot be played, even though a.ogg could be.
    const Case cases[] = {
        {"a folder", {url(folder)}, SlotMode::directory, "[Ordner] Etüden", {"a.ogg", "b.mp3"}},
        {"audio files", {url(folder + "/b.mp3"), url(other + "/c.flac")}, SlotMode::files, "[Dateien] 2 geladen",
         {"b.mp3", "c.flac"}},
        {"a file of another format", {url(folder + "/a.ogg"), url(folder + "/notes.txt")}, std::nullopt,
         "Diese Dateien kann orvanta nicht abspielen: notes.txt", {}},
        {"a folder and a file", {url(other), url(folder + "/b.mp3")}, std::nullopt, "nicht beides", {}},
    };
    SlotPanel* panel = page->slotArea()->panel(2);
    // The rows share slot 2. The refused ones therefore meet a slot already filled by the two
    // audio files, and that content has to survive.
    for (const Case& c : cases) {
        const SlotStatePtr before = controller().slotStates().at(2);
        Drag drag(c.urls);
        // A drag that will be refused must still be accepted as an event. Otherwise Qt would
        // deliver no drop, and the banner could not tell the reason.
        ASSERT_TRUE(drag.enter(panel->trackList()->viewport())) << c.name;
        EXPECT_EQ(panel->dropOverlay()->verdict(),
                  c.mode ? DropOverlay::Verdict::accepted : DropOverlay::Verdict::refused)
            << c.name;
        ASSERT_TRUE(drag.drop(panel->trackList()->viewport())) << c.name;

        const SlotStatePtr after = controller().slotStates().at(2);
        if (c.mode) {
            EXPECT_EQ(after->source->mode, *c.mode) << c.name;
            EXPECT_EQ(panel->sourceLabel()->text(), c.labelOrMessage) << c.name;
            QStringList names;
            for (const TrackItemPtr& track : after->tracks)
                names << track->name;
            EXPECT_EQ(names, c.tracks) << c.name;
            EXPECT_EQ(storage.getSlotSource(2)->label, c.labelOrMessage) << c.name << ": stored like a pick";
            EXPECT_FALSE(page->banner()->isVisible()) << c.name;
        } else {
            // The same state object has to be in place, not merely an equal one.
            EXPECT_EQ(after, before) << c.name << ": the slot stays as it was";
            ASSERT_TRUE(page->banner()->isVisible()) << c.name;
            EXPECT_TRUE(page->banner()->text().contains(c.labelOrMessage)) << c.name << ": "
                                                                            << page->banner()->text().toStdString();
            // The banner is closed so that the next refused row cannot pass on this row's message.
            click(page->banner()->okButton());
        }
        EXPECT_EQ(controller().slotStates().at(1)->source->mode, SlotMode::none) << c.name << ": only the slot dropped on";
    }
    EXPECT_TRUE(dialogs.requests().empty()) << "no dialog opens";
}

TEST_F(PlayerPageTest, TheTimeLineCountsAnAbsentDurationAsZero)
{
    makePage();
    loadOneTrack(std::nullopt);
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
    // 65.9 s is shown as 01:05: the time line cuts off the fraction and does not round up.
    audio->reportPosition(milliseconds(65'900));
    flush();
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("01:05 / 00:00"));
    // A duration that arrives late fills in the right half and leaves the position where it was.
    emit audio->durationChanged(seconds(200));
    flush();
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("01:05 / 03:20"));
}

TEST_F(PlayerPageTest, PositionReportsRedrawOnlyTheSeekBarAndTheTimeLine)
{
    makePage();
    loadOneTrack();
    QSignalSpy redrawn(page, &PlayerPage::redrawn);
    // The last of the 120 reports is 1000 + 119 * 16 = 2904 ms. That gives 00:02 in the time line
    // and 2.904 / 185 in the seek bar.
    for (int frame = 0; frame < 120; ++frame)
        audio->reportPosition(milliseconds(1000 + frame * 16));
    flush();
    EXPECT_EQ(redrawn.count(), 0);
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("00:02 / 03:05"));
    EXPECT_NEAR(page->seekBar()->paintValues().progress, 2.904 / 185.0, 1e-9);
}

// Nobody sees a minimised window: its reports still reach the controller, but the
// page paints them only once the window is back.
TEST_F(PlayerPageTest, AMinimisedWindowPaintsNoPositionAndCatchesUpWhenRestored)
{
    makePage();
    loadOneTrack();
    app->showMinimized();
    flush();
    ASSERT_TRUE(app->isMinimized());
    audio->reportPosition(milliseconds(65'900));
    flush();
    EXPECT_EQ(controller().position.value(), milliseconds(65'900));
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("00:00 / 03:05"));
    EXPECT_EQ(page->seekBar()->paintValues().progress, 0.0);

    // No new report follows the restoration, so the page has to fetch the position it skipped from
    // the controller.
    app->showNormal();
    flush();
    EXPECT_EQ(page->timeLabel()->text(), QStringLiteral("01:05 / 03:05"));
    EXPECT_NEAR(page->seekBar()->paintValues().progress, 65.9 / 185.0, 1e-9);
}

TEST_F(PlayerPageTest, AFailingCallIsOneLineOnStderrAndThePageStaysUsable)
{
    makePage();
    loadOneTrack();
    audio->failNext("setVolume", "no device");
    // The captured text is compared whole, so the capture covers the one slider change and nothing
    // else; a second line would fail the test.
    testing::internal::CaptureStderr();
    // A slider signals only a real change of value. 300 works because the slider starts at its
    // maximum.
    page->volumeSlider()->setValue(300);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unhandled exception: no device\n");
    // The last recorded call has to be this click's, which shows that the failure did not cut the
    // page off from the audio side.
    click(page->playButton());
    EXPECT_EQ(audio->calls.back(), QStringLiteral("resume"));
}

TEST_F(PlayerPageTest, ClosingTheToolsPageRedrawsThePlayerPageOnce)
{
    makePage();
    // The action is triggered directly, without opening the menu, and has to be the first entry.
    page->menu()->actions().front()->trigger();
    auto* tools = qobject_cast<ToolsPage*>(app->currentPage());
    ASSERT_NE(tools, nullptr);
    // The spy starts once the tools page is open, so a redraw on the way there is not counted.
    QSignalSpy redrawn(page, &PlayerPage::redrawn);
    QTest::mouseClick(tools->appBar()->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_EQ(app->currentPage(), page);
    EXPECT_EQ(redrawn.count(), 1);
}

TEST_F(PlayerPageTest, TheSlotsFillInAfterTheFirstFrame)
{
    const QString folder = writeFolder({QStringLiteral("a.mp3"), QStringLiteral("b.ogg")});
    // The slot and its last selection go into the storage before the page is built, so the page
    // finds them there like the leftovers of an earlier run.
    storage.saveSlotSource(*SlotSource::make(2, SlotMode::directory, QStringLiteral("music"), folder, {}));
    storage.saveLastSelected(2, QStringLiteral("fs:2:b.ogg"));

    // With false the window is not shown yet. This leaves a moment in which the controller exists
    // and the slots are still empty.
    makePage(false);
    EXPECT_TRUE(controller().slotStates().at(2)->tracks.isEmpty()) << "the controller exists before the first frame";
    // The spy has to be in place before show(), as the restoration starts with the first frame and
    // would otherwise go uncounted.
    QSignalSpy changed(&controller(), &PlayerController::changed);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    flush();
    EXPECT_EQ(changed.count(), 1) << "the restoration announced its change";
    SlotPanel* panel = page->slotArea()->panel(2);
    EXPECT_EQ(panel->sourceLabel()->text(), QStringLiteral("music"));
    EXPECT_EQ(panel->trackList()->model()->rowCount(), 2);
    // The tracks are a.mp3 and b.ogg, so the remembered b.ogg is index 1. It is selected only; the
    // check below shows that nothing gets loaded.
    EXPECT_EQ(panel->slotState()->selectedIndex, 1);
    EXPECT_EQ(controller().currentTrack(), nullptr) << "nothing is loaded";

    // Hiding and showing again brings a second first frame, which must not restore the slots
    // again.
    app->hide();
    app->show();
    flush();
    EXPECT_EQ(changed.count(), 1) << "the restoration starts once";
}

TEST_F(PlayerPageTest, GoingAwayStopsListeningThenDisposesThenReleasesTheFields)
{
    makePage();
    loadOneTrack();
    PlayerController* controllerOfThePage = &controller();
    // A QPointer turns null when its widget is destroyed, so it can be asked about the field both
    // during the disposal and after the page is gone.
    const QPointer<QLineEdit> editA = page->fieldA()->edit();
    bool fieldsAliveAtDisposal = false;
    QString fieldAAtDisposal;
    // This hook runs in the middle of the teardown and holds local variables by reference. That
    // works because app.reset() below finishes the disposal before the test returns.
    whileDisposingAudio = [&] {
        fieldsAliveAtDisposal = !editA.isNull();
        // The controller's loop still takes values here; the page no longer follows it.
        controllerOfThePage->loop.set(TrackLoop::make(42.0, 50.0, true));
        fieldAAtDisposal = editA ? editA->text() : QString();
    };
    app->close();
    app.reset();
    EXPECT_EQ(audioDisposals, 1);
    EXPECT_TRUE(fieldsAliveAtDisposal);
    // The hook set A to 42 while the field still existed. The old "0.0" proves that the page had
    // stopped listening before the audio was disposed of.
    EXPECT_EQ(fieldAAtDisposal, QStringLiteral("0.0"));
    EXPECT_TRUE(editA.isNull());
}

}  // namespace
}  // namespace orvanta::test
