/*
 * Checks the main window as a stack of pages: the player page stays at the bottom as home, the
 * menu puts the tools page on top, and the back button or popPage takes the top page off again.
 * The fixture builds a new window for each test, and most tests enter through its menu helper.
 * Leaving the stack and being destroyed are separate steps for a page, so a test that checks for
 * destruction has to flush the pending deletions first.
 */
#include "player_page_fixture.h"

#include "ui/pages/tools_page.h"
#include "ui/tessilo_app.h"
#include "ui/widgets/app_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A deferred deletion is only a posted event. Sending those events with a null receiver delivers
// them for all objects at once, without waiting for an event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The search goes through all levels below the tab and lists the buttons in child order, so the
// expected lists depend on that order. A disabled button fails the test but does not cut the list
// short.
QStringList buttonTexts(QWidget* tab)
{
    QStringList texts;
    for (const QPushButton* button : tab->findChildren<QPushButton*>()) {
        texts << button->text();
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }
    return texts;
}

class TessiloAppTest : public test::PlayerPageTest {
protected:
    // Inside the offscreen platform's screen, so that popups are not pushed back in.
    void SetUp() override
    {
        PlayerPageTest::SetUp();
        makePage(true, {760, 560});
    }

    // Triggers the first menu entry directly, without opening the menu. The result is null if the
    // page then on top is not a tools page, so callers check it before relying on it.
    ToolsPage* openToolsFromTheMenu()
    {
        const QList<QAction*> entries = page->menu()->actions();
        EXPECT_EQ(entries.front()->data().toString(), QStringLiteral("tools"));
        entries.front()->trigger();
        return qobject_cast<ToolsPage*>(app->currentPage());
    }
};

TEST_F(TessiloAppTest, WindowTitleLocaleAndHome)
{
    EXPECT_EQ(app->windowTitle(), QStringLiteral("orvanta"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    EXPECT_EQ(app->pageCount(), 1);
    EXPECT_EQ(app->currentPage(), page);
    EXPECT_EQ(app->homePage(), page);
    const auto* bar = app->currentPage()->findChild<AppBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("orvanta"));
    // Tools first, then the choice whether the waveform shows, the practice log last.
    const QList<QAction*> entries = page->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.front()->text(), QStringLiteral("Tools"));
    EXPECT_EQ(entries.front()->data().toString(), QStringLiteral("tools"));
    EXPECT_EQ(entries.at(1)->text(), QStringLiteral("Wellenform anzeigen"));
    EXPECT_TRUE(entries.at(1)->isCheckable());
    EXPECT_EQ(entries.back()->text(), QStringLiteral("Übungsprotokoll"));
    EXPECT_EQ(entries.back()->data().toString(), QStringLiteral("practiceLog"));
    // The menu button sits at the end of the bar, 8 pixels from its edge, and opens the
    // menu below itself, inside the window.
    auto* menuButton = bar->findChild<QToolButton*>();
    ASSERT_NE(menuButton, nullptr);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: in a bar 760
    // wide, a button whose right() is 751 leaves 760 - 751 - 1 = 8.
    EXPECT_EQ(bar->width() - menuButton->geometry().right() - 1, 8);
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(page->menu()->isVisible());
    // The popup is a window of its own with screen coordinates, so the button's corners are mapped
    // to global ones before comparing.
    EXPECT_EQ(page->menu()->geometry().right(), menuButton->mapToGlobal(menuButton->rect().bottomRight()).x());
    EXPECT_EQ(page->menu()->geometry().top(), menuButton->mapToGlobal(QPoint(0, menuButton->height())).y());
    page->menu()->hide();
}

TEST_F(TessiloAppTest, ToolsCoverTheWindowAndBackReturnsHome)
{
    QWidget* home = app->currentPage();
    // A QPointer turns null when its object is destroyed, which lets the last check ask about the
    // page after its deletion. A plain pointer would dangle there.
    QPointer<ToolsPage> tools = openToolsFromTheMenu();
    ASSERT_TRUE(tools);
    EXPECT_EQ(app->pageCount(), 2);
    EXPECT_TRUE(tools->isVisible());
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(tools->geometry(), app->centralWidget()->rect());
    EXPECT_EQ(tools->appBar()->title(), QStringLiteral("Tools"));

    auto* back = tools->appBar()->findChild<QToolButton*>();
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(app->pageCount(), 1);
    EXPECT_EQ(app->currentPage(), home);
    EXPECT_TRUE(home->isVisible());
    flushDeletes();
    EXPECT_FALSE(tools) << "a closed page is gone";
}

TEST_F(TessiloAppTest, ToolsTabsAndTheirContent)
{
    ToolsPage* tools = openToolsFromTheMenu();
    ASSERT_NE(tools, nullptr);
    QTabBar* tabs = tools->tabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Loop-DB"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("CSV"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("dravik.db"));
    EXPECT_EQ(tabs->currentIndex(), 0);

    QStackedWidget* content = tools->tabContent();
    // Each content widget is reached by the index of its tab. Texts and enabled states can be read
    // while a tab is hidden, so no switching is needed yet.
    EXPECT_EQ(buttonTexts(content->widget(0)),
              (QStringList{QStringLiteral("Export Loop-DB (JSON)"), QStringLiteral("Import Loop-DB (JSON)")}));
    EXPECT_EQ(tools->filenameOnlyBox()->text(), QStringLiteral("Nur Dateiname-Matching (ignoriert Slot)"));
    EXPECT_EQ(tools->replaceBox()->text(), QStringLiteral("Replace vollständig (Loop-DB vorher löschen)"));
    EXPECT_EQ(buttonTexts(content->widget(1)), QStringList{QStringLiteral("CSV -> Loop-JSON konvertieren")});
    EXPECT_EQ(content->widget(1)->findChild<QLabel*>()->text(),
              QStringLiteral("CSV ohne Header, Semikolon-separiert. Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."));
    EXPECT_EQ(buttonTexts(content->widget(2)), QStringList{QStringLiteral("dravik.db -> Loop-JSON konvertieren")});
    EXPECT_EQ(content->widget(2)->findChild<QLabel*>()->text(),
              QStringLiteral("SQLite-Datei mit Tabelle \"music\". Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."));

    // The position checks below need this tab on show, because a hidden page has not been given
    // its final layout.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(content->currentIndex(), 2);
    // Left-aligned, 16 pixels from the edges.
    const QPushButton* convert = content->widget(2)->findChild<QPushButton*>();
    EXPECT_EQ(convert->x(), 16);
    // A button stretched across the page would fail this, while half the width leaves room for
    // differing fonts.
    EXPECT_LT(convert->width(), content->width() / 2);
    EXPECT_EQ(content->widget(2)->findChild<QLabel*>()->geometry().topLeft(), QPoint(16, 16));
}

TEST_F(TessiloAppTest, ReopenedToolsStartAfresh)
{
    ToolsPage* first = openToolsFromTheMenu();
    // Both boxes and the tab are moved off their starting values, otherwise a page that kept its
    // state would pass too.
    first->filenameOnlyBox()->setChecked(true);
    first->replaceBox()->setChecked(true);
    first->tabBar()->setCurrentIndex(2);
    app->popPage();

    ToolsPage* second = openToolsFromTheMenu();
    ASSERT_NE(second, nullptr);
    // The first page is only compared by address here, never used. Flushing deletions between the
    // two openings could let the new page take the same address and fail this.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->filenameOnly());
    EXPECT_FALSE(second->replace());
    EXPECT_EQ(second->tabBar()->currentIndex(), 0);
    EXPECT_EQ(second->tabContent()->currentIndex(), 0);
}

TEST_F(TessiloAppTest, PoppingTellsThePageBelowOnce)
{
    int told = 0;
    int pagesWhenTold = 0;
    // The callback belongs to the page pushed with it and runs when that page is popped. The count
    // goes from 1 to 3 with the two pushes; the first pop leaves 2 and calls nothing, the second
    // leaves 1 and calls it, and the third finds only the home page and changes nothing.
    app->pushPage(new QLabel(QStringLiteral("first")), [&] {
        ++told;
        pagesWhenTold = app->pageCount();
    });
    app->pushPage(new QLabel(QStringLiteral("second")));
    app->popPage();
    EXPECT_EQ(told, 0) << "the second page had nobody to tell";
    app->popPage();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(pagesWhenTold, 1) << "told after the page is gone";
    app->popPage();
    EXPECT_EQ(app->pageCount(), 1) << "the home page stays";
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace orvanta
