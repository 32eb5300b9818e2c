/*
 * Drives the panel of saved sections with real clicks and keys, and checks the list, the
 * controller's loop and the storage behind it. The fixture activates the window, and most tests
 * then load a track and save three sections, leaving a loop that matches none of them. From there
 * a changed loop shows that a section was picked, and an empty list of audio calls shows that a
 * key did not reach the player's shortcuts. Each input helper flushes the events it caused, while
 * direct mouse clicks need a flush() of their own before the results are read.
 */
#include "player_page_fixture.h"

#include "services/sections_service.h"
#include "ui/widgets/loop_magnifier.h"
#include "ui/widgets/section_list_model.h"
#include "ui/widgets/section_list_view.h"
#include "ui/widgets/sections_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <initializer_list>
#include <tuple>

namespace orvanta::test {
namespace {

// The player page with its window active, so that keys travel as the window system
// delivers them: through the page's shortcuts first.
class SectionsPanelTest : public PlayerPageTest {
public:
    // Has to come first in each test: without an active window there is no focus widget for the
    // keys to reach.
    void showPage(QSize size = {1280, 800})
    {
        makePage(true, size);
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }

    SectionsPanel* panel() const { return page->sectionsPanel(); }
    SectionListView* list() const { return panel()->list(); }

    // Sent to the window rather than to a widget, so Qt finds the receiver itself and the page's
    // shortcuts get their usual chance at the key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(app->windowHandle(), key, modifiers);
        flush();
    }

    // Goes to the widget that has the focus, so the name field or the row's editor has to be
    // focused beforehand.
    void type(const QString& text)
    {
        QTest::keyClicks(app->focusWidget(), text);
        flush();
    }

    // The loaded track with three sections, the loop 50..60 and off.
    void threeSections()
    {
        for (const auto& [name, a, b] : {std::tuple{"Intro", 0.0, 8.5}, std::tuple{"Solo", 20.0, 24.25},
                                         std::tuple{"Schluss", 90.0, -1.0}}) {
            // saveSection() stores the current loop under the name, so the loop is moved before
            // each save; -1.0 leaves the end open.
            controller().updateLoop(a, b);
            controller().saveSection(name);
        }
        // These bounds belong to no section and the loop is off, so a pick changes all three
        // values that loop() returns.
        controller().updateLoop(50.0, 60.0, false);
        flush();
        // Forgets the calls made by the setup, so that later checks see only what the test itself
        // caused.
        audio->calls.clear();
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            texts << list()->model()->index(row, 0).data().toString();
        return texts;
    }

    // visualRect() is in the coordinates of the viewport, so the click has to be sent there and
    // not to the list.
    QPoint centreOfRow(int row) const { return list()->visualRect(list()->model()->index(row, 0)).center(); }

    std::tuple<double, double, bool> loop() const
    {
        const TrackLoop& current = *controller().loop.value();
        return {current.a, current.b, current.enabled};
    }
};

TEST_F(SectionsPanelTest, SitsBelowTheMagnifierAndWaitsForATrack)
{
    showPage();
    EXPECT_FALSE(panel()->isEnabled());
    EXPECT_TRUE(panel()->emptyHint()->isVisible());
    EXPECT_FALSE(list()->isVisible());

    loadOneTrack();
    controller().updateLoop(10.0, 20.0, true);
    flush();
    EXPECT_TRUE(panel()->isEnabled());
    EXPECT_FALSE(panel()->renameButton()->isEnabled()) << "no section highlighted";
    EXPECT_FALSE(panel()->deleteButton()->isEnabled());
    LoopMagnifier* magnifier = page->loopMagnifier();
    ASSERT_TRUE(magnifier->isVisible());
    // Both edges are mapped to the page, as positions inside different parents cannot be compared.
    // The magnifier's height is the first row below it, so touching is allowed and overlapping is
    // not.
    EXPECT_GE(panel()->mapTo(page, QPoint(0, 0)).y(), magnifier->mapTo(page, QPoint(0, magnifier->height())).y());
}

TEST_F(SectionsPanelTest, TheButtonAndReturnInTheNameFieldSaveTheCurrentLoop)
{
    showPage();
    const TrackItemPtr track = loadOneTrack();
    controller().updateLoop(10.0, 20.0);
    // The click gives the field the focus that type() relies on.
    QTest::mouseClick(panel()->nameField(), Qt::LeftButton);
    type(QStringLiteral("Solo"));
    QTest::mouseClick(panel()->saveButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Solo  ·  0:10 – 0:20")});
    EXPECT_TRUE(panel()->nameField()->text().isEmpty());
    // The suggested name counts on from what is saved: one section gives "Abschnitt 2", and Return
    // in the empty field below saves under that name.
    EXPECT_EQ(panel()->nameField()->placeholderText(), QStringLiteral("Abschnitt 2"));
    EXPECT_TRUE(list()->model()->index(0, 0).data(SectionListModel::CurrentLoopRole).toBool())
        << "the current loop's row stands out";
    EXPECT_EQ(list()->currentIndex().row(), 0);

    // 65.125 seconds shows as 1:05.125, while whole seconds such as 0:10 have no decimals, and the
    // open end reads "Ende".
    controller().updateLoop(65.125, -1.0);
    panel()->nameField()->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Solo  ·  0:10 – 0:20"), QStringLiteral("Abschnitt 2  ·  1:05.125 – Ende")}));
    // A new service on the same storage shows that the sections were stored under the track's key
    // and are not just held by the controller.
    EXPECT_EQ(SectionsService(storage).sectionsFor(track->key).size(), 2u);
    EXPECT_TRUE(audio->calls.isEmpty()) << "Return in the field is no shortcut";
}

TEST_F(SectionsPanelTest, AClickOnARowMakesItTheLoopAndTurnsTheLoopOn)
{
    showPage();
    const TrackItemPtr track = loadOneTrack();
    threeSections();
    ASSERT_EQ(rows().size(), 3);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOfRow(1));
    flush();
    EXPECT_EQ(loop(), std::make_tuple(20.0, 24.25, true));
    EXPECT_TRUE(page->loopEnabledBox()->isChecked());
    // The picked loop is also saved for the track, not only set in the controller.
    EXPECT_EQ(storage.getTrackLoop(track->key)->b, 24.25);
    EXPECT_EQ(list()->currentIndex().row(), 1);
    EXPECT_TRUE(panel()->deleteButton()->isEnabled());

    // The click above left "Solo" highlighted, and that is the row the button deletes.
    QTest::mouseClick(panel()->deleteButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(rows().join(',').contains("Solo"));
    EXPECT_EQ(loop(), std::make_tuple(20.0, 24.25, true)) << "the loop stays";
}

TEST_F(SectionsPanelTest, KeysInTheListMovePickRenameAndDeleteBeforeThePagesShortcuts)
{
    showPage();
    loadOneTrack();
    threeSections();
    list()->setFocus();
    // Sets the starting row without picking it: the loop is still 50 to 60 and off when it is
    // checked below.
    list()->setCurrentIndex(list()->model()->index(0, 0));

    // End goes to the last row, index 2, and Up back to index 1, so both keys have to work for the
    // check to pass.
    press(Qt::Key_End);
    press(Qt::Key_Up);
    EXPECT_EQ(list()->currentIndex().row(), 1);
    press(Qt::Key_Home);
    EXPECT_EQ(list()->currentIndex().row(), 0);
    EXPECT_EQ(loop(), std::make_tuple(50.0, 60.0, false)) << "moving picks nothing";
    EXPECT_TRUE(audio->calls.isEmpty()) << "Home is not the jump to A here";

    // Down moves from the first row to "Solo", and only Return makes it the loop.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(loop(), std::make_tuple(20.0, 24.25, true));

    struct Rename {
        const char* what;
        QString typed;
        Qt::Key ending;
        QString expected;  // the second row afterwards
    };
    // The order matters: the first case really renames the row, and the other three expect that
    // name to survive. All of them act on the second row, which stays highlighted from the Return
    // above.
    const Rename renames[] = {
        {"Return keeps the new name", "Gitarrensolo", Qt::Key_Return, "Gitarrensolo  ·  0:20 – 0:24.25"},
        {"Escape drops it", "Bridge", Qt::Key_Escape, "Gitarrensolo  ·  0:20 – 0:24.25"},
        {"a taken name is refused", "Intro", Qt::Key_Return, "Gitarrensolo  ·  0:20 – 0:24.25"},
        {"no name is refused", "", Qt::Key_Return, "Gitarrensolo  ·  0:20 – 0:24.25"},
    };
    for (const Rename& rename : renames) {
        SCOPED_TRACE(rename.what);
        list()->setFocus();
        press(Qt::Key_F2);
        ASSERT_TRUE(list()->isRenaming());
        // While a row is being renamed, its editor holds the focus, which is how the test gets
        // hold of it.
        auto* editor = qobject_cast<QLineEdit*>(app->focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Clears the field by key, because typing an empty text sends no keys: without this the
        // case with no name would confirm the old one.
        press(Qt::Key_Backspace);
        type(rename.typed);
        press(rename.ending);
        EXPECT_FALSE(list()->isRenaming());
        // value() gives an empty string for a missing row, so a lost row fails the comparison
        // instead of stopping the program.
        EXPECT_EQ(rows().value(1), rename.expected);
    }
    // The new name has to be in the controller's sections as well, not just in the text of the
    // list.
    EXPECT_EQ(controller().sections.value().at(1).name, QStringLiteral("Gitarrensolo"));

    list()->setFocus();
    list()->setCurrentIndex(list()->model()->index(0, 0));
    press(Qt::Key_Delete);
    EXPECT_EQ(rows(), (QStringList{"Gitarrensolo  ·  0:20 – 0:24.25", "Schluss  ·  1:30 – Ende"}));
    EXPECT_TRUE(list()->hasFocus()) << "the list keeps the focus for the next key";
}

TEST_F(SectionsPanelTest, RenameButtonStartsEditingTheHighlightedRow)
{
    showPage();
    loadOneTrack();
    threeSections();
    // Highlighting a row is enough to enable the button; the section need not be picked as the
    // loop.
    list()->setCurrentIndex(list()->model()->index(2, 0));
    ASSERT_TRUE(panel()->renameButton()->isEnabled());
    QTest::mouseClick(panel()->renameButton(), Qt::LeftButton);
    flush();
    ASSERT_TRUE(list()->isRenaming());
    auto* editor = qobject_cast<QLineEdit*>(app->focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Schluss")) << "the name alone, without its span";
    // With the old name selected, the typed one replaces it.
    editor->selectAll();
    type(QStringLiteral("Coda"));
    press(Qt::Key_Return);
    EXPECT_EQ(controller().sections.value().at(2).name, QStringLiteral("Coda"));
}

TEST_F(SectionsPanelTest, FitsA900PixelWindow)
{
    showPage({900, 700});
    // The slot panels lie below the fold: the track comes through the controller.
    dialogs.answer(writeFolder({QStringLiteral("song.mp3")}));
    controller().pickDirectory(1);
    controller().selectTrack(0, 1);
    flush();
    threeSections();
    auto* scroll = page->scrollArea();
    // If the content can shrink to the width of the viewport, the page needs no sideways
    // scrolling.
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
    const QRect inWindow(QPoint(0, 0), app->size());
    for (QWidget* control : std::initializer_list<QWidget*>{panel()->nameField(), panel()->saveButton(),
                                                             panel()->renameButton(), panel()->deleteButton(), list()}) {
        // Mapped to the window, since the controls have different parents. Only left and right are
        // checked, because the page may scroll up and down. right() is the last column inside, 899
        // for a window 900 wide, so a control may reach the edge but not pass it.
        const QRect rect(control->mapTo(app.get(), QPoint(0, 0)), control->size());
        EXPECT_GE(rect.left(), 0);
        EXPECT_LE(rect.right(), inWindow.right());
    }
}

}  // namespace
}  // namespace orvanta::test
