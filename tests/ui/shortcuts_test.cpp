/*
 * Sends synthesized keys to the player page's window and checks what they do to the recorded audio
 * calls, the controller's loop and tempo, and the keyboard focus. Most tests load a track, focus a
 * widget, press a key and flush before looking, because the checks read state that is only settled
 * after the flush. The table-driven tests put the controller back to known values before each
 * case, so a case does not depend on the one before it. The last test needs no page and checks the
 * shortcut table itself for duplicates, empty texts and the matching of modifiers.
 */
#include "player_page_fixture.h"

#include "ui/pages/loop_point_field.h"
#include "ui/shortcuts/shortcut_dispatcher.h"
#include "ui/shortcuts/shortcut_table.h"
#include "ui/widgets/slot_track_list.h"
#include "ui/widgets/tempo_row.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>

#include <set>

namespace orvanta::test {
namespace {

// trackList is slot 1's, which holds the loaded track; otherList is slot 2's.
enum class Focus { page, playButton, loopBox, volumeSlider, tempoSlider, trackList, otherList, fieldA };

// The player page with one track of 185 s loaded, the loop at 10..20 s (off) and the
// position at 30 s; keys travel as the window system delivers them, to the window.
class ShortcutsTest : public PlayerPageTest {
public:
    // The page has to exist before its window can be activated, and the wait has to succeed before
    // a test sets a focus, since a window that is not yet active has no keyboard focus to give.
    void SetUp() override
    {
        PlayerPageTest::SetUp();
        makePage();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }

    // The recorded calls are cleared last, after the flush, so that whatever stopping, setting the
    // loop or moving the position made the player do is not counted as the result of a key.
    void resetToTheStartingPoint()
    {
        controller().stop();
        controller().updateLoop(10.0, 20.0, false);
        audio->reportPosition(seconds(30));
        flush();
        audio->calls.clear();
    }

    // The switch has no default, so a compiler can warn when a new Focus value is left out. The
    // null return is reached only by a value outside the enumerators.
    QWidget* widget(Focus focus) const
    {
        switch (focus) {
        case Focus::page: return page;
        case Focus::playButton: return page->playButton();
        case Focus::loopBox: return page->loopEnabledBox();
        case Focus::volumeSlider: return page->volumeSlider();
        case Focus::tempoSlider: return page->tempoRow()->slider();
        case Focus::trackList: return list(1);
        case Focus::otherList: return list(2);
        case Focus::fieldA: return page->fieldA()->edit();
        }
        return nullptr;
    }

    SlotTrackList* list(int slot) const { return page->slotArea()->panel(slot)->trackList(); }

    // The key goes to the window and not to the widget under test. The window then passes it to
    // whatever has the focus, so the shortcuts get their turn just as with a real key.
    void press(QKeyCombination keys)
    {
        QTest::keyClick(app->windowHandle(), keys.key(), keys.keyboardModifiers());
        flush();
    }

    // Asks the window for its focus widget rather than the application, so the answer is the child
    // that last took the focus in this window.
    QWidget* focused() const { return app->focusWidget(); }
};

// The focus is the variable here: the same key must act from a button, check box, slider or list,
// yet stay with a text field. Home is the exception for lists, where it moves within the list
// instead of seeking.
TEST_F(ShortcutsTest, KeysActOnThePlayerWhateverButtonCheckBoxSliderOrListHasTheFocus)
{
    struct Case {
        const char* name;
        Focus focus;
        QKeyCombination keys;
        QStringList calls;
        // The defaults repeat the loop that resetToTheStartingPoint() sets, so a row names a, b or
        // enabled only where its key is expected to change them.
        double a = 10.0;
        double b = 20.0;
        bool enabled = false;
    };
    // Plain arrows seek by 5 s from the position at 30 s, giving 35000 or 25000 ms. Alt moves A
    // and Shift moves B by 0.01 s, and adding Ctrl makes it 0.1 s: 10.0 becomes 9.9, 20.0 becomes
    // 20.1. A taken from the position gives 30 while B stays at 20, so the expected loop may have
    // A behind B.
    const Case cases[] = {
        {"Space on a button", Focus::playButton, QKeyCombination(Qt::Key_Space), {"resume"}},
        {"Space on a check box", Focus::loopBox, QKeyCombination(Qt::Key_Space), {"resume"}},
        {"Space on the slider", Focus::volumeSlider, QKeyCombination(Qt::Key_Space), {"resume"}},
        {"Space in a list", Focus::trackList, QKeyCombination(Qt::Key_Space), {"resume"}},
        {"Space in a text field", Focus::fieldA, QKeyCombination(Qt::Key_Space), {}},
        {"Right on the slider", Focus::volumeSlider, QKeyCombination(Qt::Key_Right), {"seek 35000ms"}},
        {"Left on a button", Focus::playButton, QKeyCombination(Qt::Key_Left), {"seek 25000ms"}},
        {"Left in a list", Focus::trackList, QKeyCombination(Qt::Key_Left), {"seek 25000ms"}},
        {"Left in a text field", Focus::fieldA, QKeyCombination(Qt::Key_Left), {}},
        {"Alt+Right", Focus::loopBox, Qt::AltModifier | Qt::Key_Right, {}, 10.01},
        {"Ctrl+Alt+Left", Focus::page, Qt::ControlModifier | Qt::AltModifier | Qt::Key_Left, {}, 9.9},
        {"Shift+Left", Focus::trackList, Qt::ShiftModifier | Qt::Key_Left, {}, 10.0, 19.99},
        {"Ctrl+Shift+Right", Focus::volumeSlider, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right, {}, 10.0, 20.1},
        {"Alt+Right in a text field", Focus::fieldA, Qt::AltModifier | Qt::Key_Right, {}},
        {"L", Focus::page, QKeyCombination(Qt::Key_L), {}, 10.0, 20.0, true},
        {"L on the check box", Focus::loopBox, QKeyCombination(Qt::Key_L), {}, 10.0, 20.0, true},
        {"A from the position", Focus::volumeSlider, QKeyCombination(Qt::Key_A), {}, 30.0},
        {"B from the position", Focus::playButton, QKeyCombination(Qt::Key_B), {}, 10.0, 30.0},
        {"A typed in a text field", Focus::fieldA, QKeyCombination(Qt::Key_A), {}},
        {"Home goes to A", Focus::playButton, QKeyCombination(Qt::Key_Home), {"seek 10000ms"}},
        {"Home in a list stays in the list", Focus::trackList, QKeyCombination(Qt::Key_Home), {}},
        {"Home in a text field", Focus::fieldA, QKeyCombination(Qt::Key_Home), {}},
    };
    loadOneTrack(seconds(185));
    for (const Case& c : cases) {
        resetToTheStartingPoint();
        widget(c.focus)->setFocus();
        // Read after the focus is set and before the key, because a slider that got the arrow key
        // itself would change its value.
        const int volume = page->volumeSlider()->value();
        press(c.keys);
        EXPECT_EQ(audio->calls, c.calls) << c.name << ": " << audio->calls.join(QLatin1Char(',')).toStdString();
        const TrackLoop& loop = *controller().loop.value();
        EXPECT_DOUBLE_EQ(loop.a, c.a) << c.name;
        EXPECT_DOUBLE_EQ(loop.b, c.b) << c.name;
        EXPECT_EQ(loop.enabled, c.enabled) << c.name;
        EXPECT_EQ(page->loopEnabledBox()->isChecked(), c.enabled) << c.name << ": the box shows the loop";
        EXPECT_EQ(page->volumeSlider()->value(), volume) << c.name << ": the slider got no key";
        EXPECT_EQ(focused(), widget(c.focus)) << c.name << ": the focus stays";
    }
}

// + and − step the tempo by 5 %, Ctrl+Up and Ctrl+Down the pitch by a semitone, as the
// tempo row shows; the focused slider or list does not move with them.
TEST_F(ShortcutsTest, PlusMinusAndCtrlUpDownChangeTempoAndPitchOutsideTextFields)
{
    struct Case {
        const char* name;
        Focus focus;
        QKeyCombination keys;
        double speed;
        double pitch;
    };
    // One step from the neutral 1.0 gives 1.05 or 0.95, and one semitone gives 1.0 or -1.0. The
    // keypad rows carry KeypadModifier, which must not stop plus and minus from matching.
    const Case cases[] = {
        {"+ on a button", Focus::playButton, QKeyCombination(Qt::Key_Plus), 1.05, 0.0},
        {"− on the tempo slider", Focus::tempoSlider, QKeyCombination(Qt::Key_Minus), 0.95, 0.0},
        {"+ on the keypad in a list", Focus::trackList, Qt::KeypadModifier | Qt::Key_Plus, 1.05, 0.0},
        {"− on the keypad", Focus::page, Qt::KeypadModifier | Qt::Key_Minus, 0.95, 0.0},
        {"Ctrl+Up on the volume slider", Focus::volumeSlider, Qt::ControlModifier | Qt::Key_Up, 1.0, 1.0},
        {"Ctrl+Down in a list", Focus::otherList, Qt::ControlModifier | Qt::Key_Down, 1.0, -1.0},
        {"Ctrl+Up in a list", Focus::otherList, Qt::ControlModifier | Qt::Key_Up, 1.0, 1.0},
        {"Ctrl+Up on the tempo slider", Focus::tempoSlider, Qt::ControlModifier | Qt::Key_Up, 1.0, 1.0},
        {"+ in a text field", Focus::fieldA, QKeyCombination(Qt::Key_Plus), 1.0, 0.0},
        {"Ctrl+Down in a text field", Focus::fieldA, Qt::ControlModifier | Qt::Key_Down, 1.0, 0.0},
    };
    loadOneTrack(seconds(185));
    // The middle one of three rows is highlighted in slot 2, so a list that wrongly took Ctrl+Up
    // or Ctrl+Down would have a row to move to in either direction.
    fillFolderSlot(2, {"a.mp3", "b.mp3", "c.mp3"}, "more");
    controller().highlightTrack(1, 2);
    for (const Case& c : cases) {
        // Steps add to the current value, so without this reset the second plus would arrive at
        // 1.10. The flush lets the tempo row catch up before the key.
        controller().setSpeed(1.0);
        controller().setPitch(0.0);
        flush();
        widget(c.focus)->setFocus();
        const int volume = page->volumeSlider()->value();
        press(c.keys);
        EXPECT_DOUBLE_EQ(controller().tempo.value().speed, c.speed) << c.name;
        EXPECT_DOUBLE_EQ(controller().tempo.value().pitch, c.pitch) << c.name;
        // The slider counts in whole percent: 0.95 is expected as 95, and rounding absorbs a
        // binary fraction left by the multiplication.
        EXPECT_EQ(page->tempoRow()->slider()->value(), qRound(c.speed * 100)) << c.name << ": the row shows it";
        EXPECT_EQ(page->tempoRow()->semitoneBox()->value(), qRound(c.pitch)) << c.name << ": the row shows it";
        EXPECT_EQ(page->volumeSlider()->value(), volume) << c.name;
        EXPECT_EQ(controller().slotStates().at(2)->selectedIndex, 1) << c.name << ": the list's highlight stays";
        EXPECT_EQ(focused(), widget(c.focus)) << c.name << ": the focus stays";
    }
}

TEST_F(ShortcutsTest, AHeldKeyRepeatsSeeksAndNudgesButNotToggles)
{
    loadOneTrack(seconds(185));
    resetToTheStartingPoint();
    page->playButton()->setFocus();
    // Builds the event by hand because it has to carry the auto-repeat flag, the last argument,
    // which QTest::keyClick does not set. It goes straight to the focused widget, the play button,
    // and must still reach the shortcuts from there.
    const auto held = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(focused(), &repeat);
        flush();
    };
    held(Qt::Key_Space, Qt::NoModifier);
    held(Qt::Key_L, Qt::NoModifier);
    EXPECT_TRUE(audio->calls.isEmpty()) << "neither the shortcut nor the focused button acts";
    EXPECT_FALSE(controller().loop.value()->enabled);
    held(Qt::Key_Right, Qt::NoModifier);
    held(Qt::Key_Right, Qt::AltModifier);
    // One seek only: 30 s plus 5 s from the plain Right. The repeat with Alt moves A from 10.0 to
    // 10.01 and adds no call.
    EXPECT_EQ(audio->calls, QStringList{"seek 35000ms"});
    EXPECT_DOUBLE_EQ(controller().loop.value()->a, 10.01);
}

TEST_F(ShortcutsTest, WithoutATrackTheKeysDoNothing)
{
    page->volumeSlider()->setFocus();
    // Kept to compare with afterwards and not dereferenced, so the test does not depend on whether
    // there is a loop at all without a track.
    const TrackLoopPtr before = controller().loop.value();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_A, Qt::Key_B, Qt::Key_L, Qt::Key_Home, Qt::Key_Right})
        press(QKeyCombination(key));
    press(Qt::AltModifier | Qt::Key_Right);
    press(QKeyCombination(Qt::Key_Plus));
    press(Qt::ControlModifier | Qt::Key_Up);
    EXPECT_TRUE(audio->calls.isEmpty()) << audio->calls.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(controller().loop.value(), before);
    // Tempo and pitch could be changed without a track, so this checks that plus and Ctrl+Up are
    // held back as well.
    EXPECT_TRUE(controller().tempo.value().neutral());
}

// Leaving a field hands the focus to the page itself, where a second Escape finds nothing more to
// leave.
TEST_F(ShortcutsTest, EscapeLeavesATextFieldAndCtrlNumberFocusesThatSlotsList)
{
    page->fieldA()->edit()->setFocus();
    press(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(focused(), page) << "the field is left";
    press(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(focused(), page);

    for (int slot : {2, 3, 1}) {
        page->fieldB()->edit()->setFocus();
        // Qt numbers the digit keys consecutively, so Key_0 plus 2 is Key_2.
        press(Qt::ControlModifier | Qt::Key(Qt::Key_0 + slot));
        EXPECT_EQ(focused(), list(slot)) << "also from a text field";
    }
}

// Checks the whole path through page and controller: the list asks, the controller changes
// selectedIndex, and the list scrolls to the row. Only Return turns the highlight into a loaded
// track.
TEST_F(ShortcutsTest, UpAndDownInAListMoveTheHighlightIntoViewWithoutLoadingAndReturnPlaysIt)
{
    QStringList names;
    // The two-digit padding gives "Track 07" rather than "Track 7", so that order by name and
    // order by number agree and names.at(row) is the track in that row.
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("Track %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    fillFolderSlot(2, names);
    SlotTrackList* tracks = list(2);
    tracks->setFocus();
    struct Step {
        Qt::Key key;
        int highlighted;
    };
    // With nothing highlighted the first Down lands on row 0. Up at row 0 and Down at row 59 stay
    // put. The -1 for Page Down means no exact row is expected, since a page depends on the row
    // height.
    const Step steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0},
                          {Qt::Key_End, 59}, {Qt::Key_Down, 59}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1}};
    int highlighted = 0;
    for (const Step& step : steps) {
        press(QKeyCombination(step.key));
        highlighted = controller().slotStates().at(2)->selectedIndex.value_or(-1);
        if (step.highlighted >= 0) {
            EXPECT_EQ(highlighted, step.highlighted) << "key " << step.key;
        }
        // visualRect() is in viewport coordinates and contains() wants the whole rectangle, so a
        // row cut off at an edge fails.
        const QRect row = tracks->visualRect(tracks->model()->index(highlighted, 0));
        EXPECT_TRUE(tracks->viewport()->rect().contains(row)) << "key " << step.key << ": the row is in view";
    }
    EXPECT_GT(highlighted, 1) << "Page Down moves by a page";
    EXPECT_EQ(controller().currentTrack(), nullptr) << "moving loads nothing";
    EXPECT_TRUE(audio->calls.isEmpty());
    EXPECT_EQ(storage.getLastSelected(2), std::nullopt) << "nor is it stored";

    press(QKeyCombination(Qt::Key_Return));
    ASSERT_NE(controller().currentTrack(), nullptr);
    EXPECT_EQ(controller().currentTrack()->name, names.at(highlighted));
    // Looks for the call among the others instead of comparing the whole list, as loading a track
    // may be recorded too.
    EXPECT_TRUE(audio->calls.contains(QStringLiteral("resume")));
}

TEST_F(ShortcutsTest, ReturnPressesAFocusedButtonSinceSpacePlays)
{
    loadOneTrack();
    page->playButton()->setFocus();
    press(QKeyCombination(Qt::Key_Return));
    QTest::qWait(200);  // a button pressed from the keyboard shows itself down for a moment
    flush();
    EXPECT_EQ(audio->calls, QStringList{"resume"});
    // The check box is tried with Key_Enter, the code Qt uses for the keypad's key, so both codes
    // are covered.
    page->loopEnabledBox()->setFocus();
    press(QKeyCombination(Qt::Key_Enter));
    QTest::qWait(200);
    EXPECT_TRUE(controller().loop.value()->enabled);
}

TEST_F(ShortcutsTest, F1ShowsEveryShortcutInGermanFromAnywhere)
{
    loadOneTrack();
    page->fieldA()->edit()->setFocus();
    press(QKeyCombination(Qt::Key_F1));
    auto* dispatcher = page->findChild<ShortcutDispatcher*>();
    ASSERT_NE(dispatcher, nullptr);
    QWidget* sheet = dispatcher->shortcutSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Tastenkürzel"));
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>())
        texts << label->text();
    // Walks the live table, so a shortcut added later must show up in the sheet without a change
    // here.
    for (const Shortcut& shortcut : playerShortcuts()) {
        EXPECT_TRUE(texts.contains(shortcut.keyText)) << shortcut.keyText.toStdString();
        EXPECT_TRUE(texts.contains(shortcut.description)) << shortcut.description.toStdString();
    }
    for (const KeyHint& hint : widgetKeyHints())
        EXPECT_TRUE(texts.contains(hint.keyText)) << hint.keyText.toStdString();

    // The page's keys wait while the sheet is in front.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Right);
    flush();
    EXPECT_TRUE(audio->calls.isEmpty());
    // A QPointer becomes null when its widget is deleted, which makes the deletion visible without
    // touching freed memory.
    QPointer<QWidget> closing = sheet;
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    // Deferred deletions are not carried out by ordinary event processing at this level, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "Escape closes the sheet";
}

TEST_F(ShortcutsTest, KeysWaitWhileTheToolsPageIsShown)
{
    loadOneTrack();
    page->openTools();
    press(QKeyCombination(Qt::Key_Space));
    press(QKeyCombination(Qt::Key_Right));
    EXPECT_TRUE(audio->calls.isEmpty());
    app->popPage();
    // Sets the focus anew so that the last key does not depend on where closing the tools page
    // leaves it.
    page->playButton()->setFocus();
    press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(audio->calls, QStringList{"resume"});
}

TEST(ShortcutTable, EveryKeyHasOneRowAGermanTextAndAnAction)
{
    std::set<int> keys;
    for (const Shortcut& shortcut : playerShortcuts()) {
        // toCombined() packs key and modifiers into one number, so Right and Alt+Right differ,
        // while a second row for the same combination makes insert() report false.
        EXPECT_TRUE(keys.insert(shortcut.keys.toCombined()).second) << shortcut.keyText.toStdString();
        EXPECT_FALSE(shortcut.keyText.isEmpty());
        EXPECT_FALSE(shortcut.description.isEmpty());
        EXPECT_TRUE(static_cast<bool>(shortcut.run)) << shortcut.keyText.toStdString();
        // findShortcut() matches a keypad key to the row without KeypadModifier, as the lookup of
        // Home below shows, so the rows themselves must not carry it.
        EXPECT_FALSE(shortcut.keys.keyboardModifiers() & Qt::KeypadModifier);
    }
    const Shortcut* onKeypad = findShortcut(playerShortcuts(), Qt::KeypadModifier | Qt::Key_Home);
    ASSERT_NE(onKeypad, nullptr) << "the keypad's Home is Home";
    EXPECT_EQ(onKeypad->keyText, QStringLiteral("Pos1"));
    EXPECT_EQ(findShortcut(playerShortcuts(), Qt::ShiftModifier | Qt::Key_Space), nullptr) << "modifiers match exactly";
}

}  // namespace
}  // namespace orvanta::test
