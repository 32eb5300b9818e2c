/*
 * Exercises a slot panel placed on a bare page, with the test playing the owner. States go in
 * through setSlotState(), and wishes come back through callbacks, which the fixture counts or
 * collects. The panel does not change its own highlight: it asks, and the owner answers with a new
 * state. Keys the list leaves alone travel on to the page, where a recorder sees them, and drags
 * are sent to the list's viewport. A single tap is reported only when a timer runs out, so tests
 * call waitForSingleTap() before they look at the selection.
 */
#include "drag_and_drop.h"

#include "ui/theme_colors.h"
#include "ui/widgets/drop_overlay.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/slot_panel.h"
#include "ui/widgets/slot_track_list.h"
#include "ui/widgets/slot_track_model.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orvanta {
namespace {

// The running number keeps names, paths and ids distinct: row 2 is "Track 2.mp3" with the id
// "fs:1:Track 2.mp3". A count of 0 gives an empty list.
TrackList tracks(int count, const QString& prefix = QStringLiteral("Track"))
{
    TrackList list;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2.mp3").arg(prefix).arg(i);
        list.append(makeTrackItem(1, QStringLiteral("/music/") + name, name, QStringLiteral("fs:1:") + name));
    }
    return list;
}

// Mode and folder are given separately so that a test can build combinations that do not fit
// together, such as a folder source without a path.
SlotSourcePtr source(SlotMode mode, std::optional<QString> folder, const QString& label = QStringLiteral("Musik"))
{
    return SlotSource::make(1, mode, label, std::move(folder), {});
}

// The selected index is passed on as it is, even outside 0..count-1. Tests use that to see how the
// panel treats a highlight that points at no row.
SlotStatePtr folderState(int count, std::optional<int> selected)
{
    return SlotState::make(source(SlotMode::directory, QStringLiteral("/music")), tracks(count), selected);
}

// Records key events that reach the page around the panel.
struct KeyRecorder : QObject {
    // Pairs of event type and key code in order of arrival, so a test can compare the whole
    // sequence.
    std::vector<std::pair<QEvent::Type, int>> keys;
    // Qt hands a key event to the parent widget when the child ignores it, so what arrives here is
    // what the list did not take. Returning false lets the page handle the event as usual. The
    // cast is valid because only key events get that far.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keys.emplace_back(event->type(), static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

class SlotPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A short double-click interval keeps the wait for a single tap short.
        previousInterval_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // The interval is a setting of the whole application, not of this panel, which is why
        // TearDown() has to put the old value back.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(30);

        page_.resize(420, 560);
        // The page owns the layout, the field and the panel through Qt's parent relation, so the
        // raw pointers in the fixture are not deleted by hand.
        auto* column = new QVBoxLayout(&page_);
        elsewhere_ = new QLineEdit(&page_);
        column->addWidget(elsewhere_);
        panel_ = new SlotPanel(2, &page_);
        column->addWidget(panel_);
        // The callbacks are matched by position: pick directory, pick files, reload, select,
        // activate. The highlight and drop callbacks stay empty, and tests that need them set
        // their own.
        panel_->setCallbacks({[this] { ++pickDirectory_; }, [this] { ++pickFiles_; }, [this] { ++reload_; },
                              [this](int row) {
                                  selected_.push_back(row);
                                  // Taken at the moment of the call, because afterwards it could
                                  // no longer be told whether the focus or the selection came
                                  // first.
                                  focusedOnSelect_ = list()->hasFocus();
                              },
                              [this] { ++activated_; }});
        page_.installEventFilter(&pageKeys_);
        page_.show();
        // Keyboard focus is only had in the active window; on a loaded machine the
        // window is shown well before it becomes active.
        page_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page_));
    }

    // GoogleTest runs this even when the assertion in SetUp() fails. The old interval is saved
    // first thing there, so the value restored is valid in that case too.
    void TearDown() override { QGuiApplication::styleHints()->setMouseDoubleClickInterval(previousInterval_); }

    SlotTrackList* list() const { return panel_->trackList(); }

    // The point is in viewport coordinates, so clicks using it must go to the viewport and not to
    // the list, and the row must be scrolled into view.
    QPoint rowCentre(int row) const
    {
        return list()->visualRect(list()->model()->index(row, 0)).center();
    }

    // Returns at once when no tap is pending, so it can also be called where none is expected. A
    // failed assertion here leaves only this helper, not the test that called it.
    void waitForSingleTap()
    {
        if (!list()->hasPendingTap())
            return;
        // No events are processed between the check above and this line, so the timer cannot run
        // out unseen. The 2000 ms limit is far above the interval of 30 ms and leaves room for a
        // slow machine.
        QSignalSpy fired(&list()->pendingTapTimer(), &QTimer::timeout);
        ASSERT_TRUE(fired.wait(2000));
    }

    QWidget page_;
    QLineEdit* elsewhere_ = nullptr;
    SlotPanel* panel_ = nullptr;
    KeyRecorder pageKeys_;
    int pickDirectory_ = 0;
    int pickFiles_ = 0;
    int reload_ = 0;
    int activated_ = 0;
    std::vector<int> selected_;
    bool focusedOnSelect_ = false;
    int previousInterval_ = 0;
};

// The 2 in the title and in the list's object name comes from the panel's constructor, as the
// state used here is built with a 1.
TEST_F(SlotPanelTest, ShowsTitleLabelAndAFixedHeightList)
{
    panel_->setSlotState(folderState(0, std::nullopt));
    QStringList texts;
    for (const QLabel* label : panel_->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Slot 2")));
    EXPECT_EQ(panel_->sourceLabel()->text(), QStringLiteral("Musik"));
    EXPECT_EQ(list()->objectName(), QStringLiteral("slot-2-list"));
    EXPECT_EQ(list()->parentWidget()->height(), 352) << "an empty list keeps its height";
    EXPECT_EQ(list()->model()->rowCount(), 0);
}

TEST_F(SlotPanelTest, ButtonsCallTheirCallbacks)
{
    // Reload is enabled only for a folder with a path, and a click on a disabled button would not
    // be counted.
    panel_->setSlotState(folderState(3, std::nullopt));
    QTest::mouseClick(panel_->pickDirectoryButton(), Qt::LeftButton);
    QTest::mouseClick(panel_->pickFilesButton(), Qt::LeftButton);
    QTest::mouseClick(panel_->reloadButton(), Qt::LeftButton);
    EXPECT_EQ(pickDirectory_, 1);
    EXPECT_EQ(pickFiles_, 1);
    EXPECT_EQ(reload_, 1);
    EXPECT_EQ(panel_->pickDirectoryButton()->text(), QStringLiteral("Verzeichnis wählen"));
    EXPECT_EQ(panel_->pickFilesButton()->text(), QStringLiteral("Dateien wählen"));
    EXPECT_EQ(panel_->reloadButton()->text(), QStringLiteral("Neu einlesen"));
}

// Reload needs both the folder mode and a path. The two mixed cases each lack one of them, so
// checking only one of the conditions would fail. The first case enables the button, which makes
// the second prove that a later state turns it off again.
TEST_F(SlotPanelTest, ReloadOnlyForAFolderSource)
{
    struct Case {
        const char* name;
        SlotMode mode;
        std::optional<QString> folder;
        bool reloadEnabled;
    };
    const Case cases[] = {
        {"folder", SlotMode::directory, QStringLiteral("/music"), true},
        {"folder without a path", SlotMode::directory, std::nullopt, false},
        {"files", SlotMode::files, std::nullopt, false},
        {"files with a stray path", SlotMode::files, QStringLiteral("/music"), false},
        {"empty", SlotMode::none, std::nullopt, false},
    };
    for (const Case& c : cases) {
        panel_->setSlotState(SlotState::make(source(c.mode, c.folder), tracks(2), std::nullopt));
        EXPECT_EQ(panel_->reloadButton()->isEnabled(), c.reloadEnabled) << c.name;
        EXPECT_TRUE(panel_->pickDirectoryButton()->isEnabled()) << c.name;
        EXPECT_TRUE(panel_->pickFilesButton()->isEnabled()) << c.name;
    }
}

TEST_F(SlotPanelTest, AMissingCallbackDisablesItsButton)
{
    panel_->setSlotState(folderState(2, std::nullopt));
    // Replaced while a state is already set, so the buttons must be updated by setCallbacks() as
    // well. Reload goes off although the folder source alone would allow it.
    panel_->setCallbacks({{}, [] {}, {}, {}, {}});
    EXPECT_FALSE(panel_->pickDirectoryButton()->isEnabled());
    EXPECT_TRUE(panel_->pickFilesButton()->isEnabled());
    EXPECT_FALSE(panel_->reloadButton()->isEnabled());
}

TEST_F(SlotPanelTest, HighlightsOnlyTheSelectedRowInRange)
{
    struct Case {
        std::optional<int> selected;
        std::vector<bool> highlighted;
    };
    // With rows 0 to 2, the index 3 is one past the end and -1 lies before the start. Both count
    // as no highlight rather than being moved to the nearest row.
    const Case cases[] = {
        {1, {false, true, false}},
        {std::nullopt, {false, false, false}},
        {3, {false, false, false}},
        {-1, {false, false, false}},
    };
    for (const Case& c : cases) {
        panel_->setSlotState(folderState(3, c.selected));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(list()->model()->index(row, 0).data(SlotTrackModel::SelectedRole).toBool(), c.highlighted[row])
                << "row " << row << " selected " << c.selected.value_or(-99);
        }
    }
}

TEST_F(SlotPanelTest, SingleTapFocusesTheListThenSelectsOnceTheDoubleTapTimeHasPassed)
{
    panel_->setSlotState(folderState(5, std::nullopt));
    // The focus starts somewhere else, otherwise the later check that the tap brought it to the
    // list would prove nothing.
    elsewhere_->setFocus();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(3));
    EXPECT_TRUE(selected_.empty()) << "not before the double-tap interval is over";
    waitForSingleTap();
    EXPECT_EQ(selected_, std::vector<int>{3});
    EXPECT_TRUE(focusedOnSelect_) << "focus comes first";
    EXPECT_EQ(activated_, 0);
    // The panel has reported row 3 but still holds the state it was given, since only a new state
    // from the owner moves the highlight.
    EXPECT_EQ(panel_->slotState()->selectedIndex, std::nullopt) << "the highlight waits for the owner";
}

TEST_F(SlotPanelTest, DoubleTapActivatesWithoutSelecting)
{
    panel_->setSlotState(folderState(5, 1));
    // A double click begins with an ordinary click, which by itself would start a pending tap. The
    // panel has to drop that tap, or row 3 would be selected after the activation.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(3));
    EXPECT_EQ(activated_, 1);
    EXPECT_FALSE(list()->hasPendingTap());
    // Returns at once if the tap was dropped. If one were still pending, it would run out here and
    // show up in selected_.
    waitForSingleTap();
    EXPECT_TRUE(selected_.empty());
}

TEST_F(SlotPanelTest, TapsBesideTheRowsDoNothing)
{
    panel_->setSlotState(folderState(2, std::nullopt));
    // Two rows, each one text line plus 20 pixels high, leave the lower end of the list empty, so
    // a point 5 pixels above its edge hits no row.
    const QPoint belowRows(20, list()->viewport()->height() - 5);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, belowRows);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, belowRows);
    waitForSingleTap();
    EXPECT_TRUE(selected_.empty());
    EXPECT_EQ(activated_, 0);
}

TEST_F(SlotPanelTest, ReturnKeyDownActivatesAndIsConsumed)
{
    panel_->setSlotState(folderState(3, 0));
    list()->setFocus();
    QTest::keyPress(list(), Qt::Key_Return);
    EXPECT_EQ(activated_, 1);
    // A second press without a release in between still activates, because what counts is the
    // event's auto-repeat flag and not whether the key came up.
    QTest::keyPress(list(), Qt::Key_Return, {}, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(list(), &repeat);
    EXPECT_EQ(activated_, 2) << "auto-repeats are not handled";

    // Drops what has reached the page so far, including the unhandled auto-repeat, so the
    // comparison below starts from an empty record.
    pageKeys_.keys.clear();
    QTest::keyRelease(list(), Qt::Key_Return);
    QTest::keyPress(list(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyPress(list(), Qt::Key_Left);
    // Down with Ctrl is not a moving key for the list. It has to reach the page, where Ctrl+Down
    // changes the pitch.
    QKeyEvent withControl(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QCoreApplication::sendEvent(list(), &withControl);
    QTest::keyPress(list(), Qt::Key_A);
    EXPECT_EQ(activated_, 2);
    // Everything but the fresh Return and the moving keys reaches the page.
    const std::vector<std::pair<QEvent::Type, int>> passedOn = {
        {QEvent::KeyRelease, Qt::Key_Return}, {QEvent::KeyPress, Qt::Key_Enter}, {QEvent::KeyPress, Qt::Key_Left},
        {QEvent::KeyPress, Qt::Key_Down}, {QEvent::KeyPress, Qt::Key_A}};
    // Compares the order as well as the keys, so an event delivered twice or swallowed is noticed.
    EXPECT_EQ(pageKeys_.keys, passedOn);
    EXPECT_TRUE(selected_.empty()) << "no key selects (and so loads) a track";
}

// Up and Down move the highlight (the owner moves it), from the highlighted row or
// from the top; the list keeps still at its ends and never loads.
TEST_F(SlotPanelTest, MovingKeysAskForTheNextHighlightAndScrollItIntoView)
{
    std::vector<int> highlighted;
    SlotPanelCallbacks callbacks{{}, {}, {}, [this](int row) { selected_.push_back(row); }, [this] { ++activated_; }};
    // Set by name after the positional ones. Answering with a new state closes the loop as in the
    // program: the key asks for a row, the owner sets it, and the panel shows it.
    callbacks.onHighlightTrack = [&](int row) {
        highlighted.push_back(row);
        panel_->setSlotState(panel_->slotState()->copyWith(row));  // as the owner does
    };
    panel_->setCallbacks(callbacks);
    struct Case {
        std::optional<int> from;
        Qt::Key key;
        std::optional<int> asked;  // none: nothing asked, the row is already there
    };
    // With 100 rows the last is 99, so Down from there asks for nothing, and neither does Up from
    // 0. From 4, Down asks for 5 and Up for 3. A highlight of 120 points at no row and is treated
    // like none, so Down starts at 0.
    const Case cases[] = {
        {std::nullopt, Qt::Key_Down, 0}, {std::nullopt, Qt::Key_Up, 0}, {4, Qt::Key_Down, 5},
        {4, Qt::Key_Up, 3},              {0, Qt::Key_Up, std::nullopt}, {99, Qt::Key_Down, std::nullopt},
        {50, Qt::Key_Home, 0},           {50, Qt::Key_End, 99},         {120, Qt::Key_Down, 0},
    };
    list()->setFocus();
    for (const Case& c : cases) {
        panel_->setSlotState(folderState(100, c.from));
        highlighted.clear();
        pageKeys_.keys.clear();
        QTest::keyPress(list(), c.key);
        EXPECT_EQ(highlighted, c.asked ? std::vector<int>{*c.asked} : std::vector<int>{})
            << "from " << c.from.value_or(-1) << " key " << c.key;
        EXPECT_TRUE(pageKeys_.keys.empty()) << "the list takes the key";
        // Checked even where nothing was asked. The case before row 99 leaves the list at its top,
        // and a new state does not scroll, so Down at the end must itself bring row 99 into view.
        const int row = panel_->slotState()->selectedIndex.value_or(-1);
        EXPECT_TRUE(list()->viewport()->rect().contains(list()->visualRect(list()->model()->index(row, 0))))
            << "row " << row << " is in view";
    }
    EXPECT_TRUE(selected_.empty());
    EXPECT_EQ(activated_, 0);

    panel_->setSlotState(folderState(0, std::nullopt));
    highlighted.clear();
    // With no rows there is nothing to move to, so the list leaves the key to the page instead of
    // taking it without effect.
    QTest::keyPress(list(), Qt::Key_Down);
    EXPECT_TRUE(highlighted.empty());
    EXPECT_FALSE(pageKeys_.keys.empty()) << "an empty list passes the key on";
}

TEST_F(SlotPanelTest, ReturnElsewhereOnThePageDoesNothing)
{
    panel_->setSlotState(folderState(3, 0));
    // Row 0 is highlighted and could be activated, but the focus is in the text field, and Return
    // counts only in the list.
    elsewhere_->setFocus();
    QTest::keyClick(elsewhere_, Qt::Key_Return);
    EXPECT_EQ(activated_, 0);
}

TEST_F(SlotPanelTest, ScrollPositionSurvivesNewStatesAndSelectionDoesNotScroll)
{
    panel_->setSlotState(folderState(1000, std::nullopt));
    QScrollBar* scroll = list()->verticalScrollBar();
    // Scrolling by rows could give at most 999 for 1000 rows, so a larger maximum shows that the
    // bar counts pixels. It also leaves room for the position set below.
    ASSERT_GT(scroll->maximum(), 1000);
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_FALSE(scroll->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, scroll)) << "the thumb never fades";
    scroll->setValue(1200);

    // Replaces both the list and the selection. Jumping to row 999 or back to the top would change
    // the scroll value.
    panel_->setSlotState(folderState(1000, 999));  // new rows, far-away selection
    EXPECT_EQ(scroll->value(), 1200);
    // copyWith(0) keeps the tracks and changes only the highlight, the kind of update that follows
    // a tap. Row 0 is far above the visible part, and the list must still stay where it is.
    panel_->setSlotState(panel_->slotState()->copyWith(0));  // same rows, new selection
    EXPECT_EQ(scroll->value(), 1200);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(30, 3));  // a row cut at the top
    waitForSingleTap();
    ASSERT_EQ(selected_.size(), 1u);
    EXPECT_EQ(scroll->value(), 1200) << "a tapped row is not scrolled into view";
}

TEST_F(SlotPanelTest, AFailingOwnerIsReportedAndThePanelGoesOn)
{
    // One lambda serves the callbacks that take no argument. The one for selecting has its own
    // message, so the report shows that both kinds were caught.
    const auto fail = [] { throw std::runtime_error("owner failed"); };
    panel_->setCallbacks({fail, fail, fail, [](int) { throw std::runtime_error("select failed"); }, fail});
    panel_->setSlotState(folderState(3, 0));
    // The panel has to catch what its callbacks throw, as Qt does not support exceptions passing
    // through its event handling. The report is read from the error stream, and the capture
    // started here ends with GetCapturedStderr().
    testing::internal::CaptureStderr();
    QTest::mouseClick(panel_->pickDirectoryButton(), Qt::LeftButton);
    list()->setFocus();
    QTest::keyPress(list(), Qt::Key_Return);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    // The select callback throws from the tap timer and not from the click, so without this wait
    // its message would be missing.
    waitForSingleTap();
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("owner failed"), std::string::npos);
    EXPECT_NE(reported.find("select failed"), std::string::npos);
    EXPECT_TRUE(panel_->isVisible());
}

TEST_F(SlotPanelTest, LongNamesAndLabelsStayOnOneLine)
{
    // Twenty repeats make 340 characters, far more than fit on a page 420 pixels wide.
    const QString longLabel = QStringLiteral("/home/anna/Musik/").repeated(20);
    panel_->setSlotState(SlotState::make(source(SlotMode::directory, QStringLiteral("/m"), longLabel),
                                         tracks(1, QStringLiteral("Sehr langer Name ").repeated(20)), 0));
    ElidedLabel* label = panel_->sourceLabel();
    EXPECT_LE(label->width(), panel_->width());
    // U+2026 is the ellipsis character, so the text is cut at its end. The next check measures
    // what is displayed and makes sure it fits the label, ellipsis included.
    EXPECT_TRUE(label->displayedText().endsWith(QChar(0x2026))) << label->displayedText().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->displayedText()), label->contentsRect().width());
    // One line of text plus 20 pixels of spacing. A name that wrapped would make the row higher.
    EXPECT_EQ(list()->visualRect(list()->model()->index(0, 0)).height(), list()->fontMetrics().height() + 20);
    EXPECT_LE(panel_->width(), page_.width()) << "a long name does not widen the panel";
}

// Drags are sent where the window system sends them, to the widget under the pointer
// (the list), and reach the panel the way real ones do.
TEST_F(SlotPanelTest, DraggedPathsAreJudgedWhileTheyHoverAndHandedOverWhenDropped)
{
    std::vector<QStringList> judged;
    std::vector<QStringList> dropped;
    SlotPanelCallbacks callbacks;
    // The answer is the reason for a refusal, or nothing when the paths are welcome. One path that
    // cannot be played refuses the whole drag.
    callbacks.onJudgeDrop = [&](const QStringList& paths) -> std::optional<QString> {
        judged.push_back(paths);
        if (paths.contains(QStringLiteral("/m/notes.txt")))
            return QStringLiteral("Diese Dateien kann orvanta nicht abspielen: notes.txt.");
        return std::nullopt;
    };
    callbacks.onDrop = [&](const QStringList& paths) { dropped.push_back(paths); };
    panel_->setCallbacks(callbacks);
    panel_->setSlotState(folderState(3, std::nullopt));

    const QString refusal = QStringLiteral("Diese Dateien kann orvanta nicht abspielen: notes.txt.");
    struct Case {
        const char* name;
        QStringList urls;
        Qt::DropActions offered;
        Qt::KeyboardModifiers modifiers;
        std::optional<QStringList> handedOver;  // none: not taken at all
        DropOverlay::Verdict verdict;
        QString shown;
    };
    // The folder's URL decodes from %C3%9C to "Ü" and loses its closing slash. A drag offering a
    // copy or a link is taken, but one offering only a move is not, since the source might then
    // remove its files. One address that is not a local file makes the whole drag unsuitable.
    const Case cases[] = {
        {"audio files", {"file:///m/a.mp3", "file:///m/b.flac"}, Qt::CopyAction | Qt::MoveAction, {},
         QStringList{"/m/a.mp3", "/m/b.flac"}, DropOverlay::Verdict::accepted, "Loslassen, um Slot 2 zu füllen"},
        {"a folder, its URL ending in a separator", {"file:///m/%C3%9Cbungen/"}, Qt::CopyAction, {},
         QStringList{"/m/Übungen"}, DropOverlay::Verdict::accepted, "Loslassen, um Slot 2 zu füllen"},
        {"refused ones are taken, to tell why", {"file:///m/a.mp3", "file:///m/notes.txt"}, Qt::CopyAction, {},
         QStringList{"/m/a.mp3", "/m/notes.txt"}, DropOverlay::Verdict::refused, refusal},
        {"Shift proposes a move: taken as a copy", {"file:///m/a.mp3"}, Qt::CopyAction | Qt::MoveAction,
         Qt::ShiftModifier, QStringList{"/m/a.mp3"}, DropOverlay::Verdict::accepted, "Loslassen, um Slot 2 zu füllen"},
        {"a link where no copy is offered", {"file:///m/a.mp3"}, Qt::MoveAction | Qt::LinkAction, {},
         QStringList{"/m/a.mp3"}, DropOverlay::Verdict::accepted, "Loslassen, um Slot 2 zu füllen"},
        {"only a move offered", {"file:///m/a.mp3"}, Qt::MoveAction, {}, std::nullopt, DropOverlay::Verdict::none, {}},
        {"a web link among the files", {"file:///m/a.mp3", "https://example.org/b.mp3"}, Qt::CopyAction, {},
         std::nullopt, DropOverlay::Verdict::none, {}},
        {"no files at all", {}, Qt::CopyAction, {}, std::nullopt, DropOverlay::Verdict::none, {}},
    };
    // The list's viewport is what lies under the pointer, so the events have to find their way
    // from there to the panel.
    QWidget* underThePointer = list()->viewport();
    for (const Case& c : cases) {
        judged.clear();
        dropped.clear();
        test::Drag drag(c.urls, c.offered, c.modifiers);
        const bool taken = drag.enter(underThePointer);
        EXPECT_EQ(taken, c.handedOver.has_value()) << c.name;
        EXPECT_EQ(panel_->dropOverlay()->verdict(), c.verdict) << c.name;
        EXPECT_EQ(panel_->dropOverlay()->isVisible(), c.handedOver.has_value()) << c.name;
        EXPECT_EQ(panel_->dropOverlay()->text(), c.shown) << c.name;
        EXPECT_EQ(judged.size(), c.handedOver ? 1u : 0u) << c.name << ": judged once, on entering";
        EXPECT_EQ(drag.move(underThePointer), c.handedOver.has_value()) << c.name;
        if (c.handedOver) {
            EXPECT_NE(drag.lastAction(), Qt::MoveAction) << c.name << ": nothing dropped is moved away";
        }
        // Follows handedOver and not the verdict: refused paths are dropped and handed over as
        // well, so the owner can say what is wrong with them.
        EXPECT_EQ(drag.drop(underThePointer), c.handedOver.has_value()) << c.name;
        EXPECT_EQ(dropped, c.handedOver ? std::vector<QStringList>{*c.handedOver} : std::vector<QStringList>{})
            << c.name;
        // The overlay must be gone right after the drop, also in the refused case, and must not
        // wait for the next drag.
        EXPECT_EQ(panel_->dropOverlay()->verdict(), DropOverlay::Verdict::none) << c.name;
        EXPECT_FALSE(panel_->dropOverlay()->isVisible()) << c.name;
    }

    // A drag that leaves again hands nothing over and takes its overlay along.
    test::Drag passing({"file:///m/a.mp3"});
    ASSERT_TRUE(passing.enter(underThePointer));
    passing.leave(underThePointer);
    EXPECT_FALSE(panel_->dropOverlay()->isVisible());
    // The last case of the table hands nothing over and leaves the record empty, so anything in it
    // now would come from this drag.
    EXPECT_TRUE(dropped.empty());
}

// The overlay is seen: the panel is veiled in the theme's primary container colour for
// a drop that would be taken, in its error container colour for one that would not.
TEST_F(SlotPanelTest, TheOverlayVeilsThePanelInTheVerdictsColours)
{
    SlotPanelCallbacks callbacks;
    // The number of paths alone decides: one is accepted and two are refused, which gives each
    // colour a simple drag to bring it about.
    callbacks.onJudgeDrop = [](const QStringList& paths) -> std::optional<QString> {
        if (paths.size() > 1)
            return QStringLiteral("Nein");
        return std::nullopt;
    };
    callbacks.onDrop = [](const QStringList&) {};
    panel_->setCallbacks(callbacks);
    // Beside the controls, inside the panel's inset, halfway down.
    const QPoint beside(6, panel_->height() / 2);
    // grab() paints the panel with its children into an image, so the overlay is part of it once
    // shown. This first image, taken without a drag, is the ground the veil is mixed with.
    const QColor plain = panel_->grab().toImage().pixelColor(beside);
    const struct {
        QStringList urls;
        QColor veil;
    } cases[] = {
        {{"file:///m/a.mp3"}, appColors().primaryContainer},
        {{"file:///m/a.mp3", "file:///m/b.mp3"}, appColors().errorContainer},
    };
    for (const auto& c : cases) {
        test::Drag drag(c.urls);
        ASSERT_TRUE(drag.enter(list()->viewport()));
        const QColor seen = panel_->grab().toImage().pixelColor(beside);
        // The veil is expected at a strength of 0.88 over the plain colour. The tolerance of 4 per
        // channel below allows for rounding in painting.
        const QColor expected = blend(plain, c.veil, 0.88);
        EXPECT_NEAR(seen.red(), expected.red(), 4) << c.veil.name().toStdString();
        EXPECT_NEAR(seen.green(), expected.green(), 4) << c.veil.name().toStdString();
        EXPECT_NEAR(seen.blue(), expected.blue(), 4) << c.veil.name().toStdString();
        // Ends the drag before the next begins, so the second colour is not laid over the first.
        drag.leave(list()->viewport());
    }
    EXPECT_EQ(panel_->grab().toImage().pixelColor(beside), plain) << "gone with the drag";
}

// The callbacks from SetUp() have no judge and no drop handler, so the drag is turned down on
// entering and no overlay appears to promise otherwise.
TEST_F(SlotPanelTest, WithoutDropCallbacksThePanelTakesNoDrops)
{
    test::Drag drag({"file:///m/a.mp3"});
    EXPECT_FALSE(drag.enter(list()->viewport()));
    EXPECT_FALSE(panel_->dropOverlay()->isVisible());
}

TEST_F(SlotPanelTest, BuildsRowsOnDemand)
{
    panel_->setSlotState(folderState(1000, std::nullopt));
    // findChildren() counts nested widgets too, so with 1000 tracks even one widget per row would
    // go far past the limit of 50.
    EXPECT_LT(panel_->findChildren<QWidget*>().size(), 50) << "rows are painted, not made of widgets";
}

}  // namespace
}  // namespace orvanta
