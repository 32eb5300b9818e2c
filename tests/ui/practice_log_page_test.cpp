/*
 * Checks the practice log page against a fixed set of practice entries. A test writes them
 * straight into the box with seed(), builds the player page and opens the log from its menu. The
 * chart, the totals and the tables are then compared with sums worked out from the same entries,
 * not with written-down numbers. As the entries are dated back from the current day, the expected
 * values hold on any date. Seeding comes before the log is opened, so that the page finds the
 * entries when it reads the box.
 */
#include "player_page_fixture.h"

#include "services/practice_log_box.h"
#include "ui/pages/practice_log_page.h"
#include "ui/theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/practice_chart.h"
#include "ui/widgets/practice_piece_model.h"
#include "utils/practice_time_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <filesystem>
#include <map>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// One stored entry: days before today, track key, seconds.
struct Seed {
    // The offsets 29 and 30 lie on either side of the chart's edge: the first still gets a bar,
    // the second counts in the totals only.
    int daysAgo;
    const char* trackKey;
    double seconds;
};

// Six weeks of practice on three pieces; one of them under two track keys.
const Seed kSeeds[] = {
    {0, "fs:1:Etude.mp3", 1250.5},        {0, "fs:3:Walzer.flac", 600.0},  {1, "file:2:Etude.mp3:10:20", 900.0},
    {1, "fs:1:Etude.mp3", 300.25},        {2, "fs:1:Blues.mp3", 2400.0},   {4, "fs:3:Walzer.flac", 1800.0},
    {6, "fs:1:Etude.mp3", 45.0},          {9, "fs:1:Blues.mp3", 3600.0},   {13, "fs:3:Walzer.flac", 720.0},
    {20, "file:2:Etude.mp3:10:20", 10.0}, {29, "fs:1:Blues.mp3", 1500.0},  {30, "fs:1:Etude.mp3", 999.0},
    {41, "fs:3:Walzer.flac", 5000.0},
};

QString pieceOf(const char* trackKey)
{
    // The third part between colons is the name in both forms of key, so "fs:1:Etude.mp3" and
    // "file:2:Etude.mp3:10:20" both give "Etude.mp3". A key with fewer than two colons would break
    // at(2).
    return QString::fromLatin1(trackKey).split(':').at(2);
}

// Adds to the player page's fixture the stored entries, the way to the log page and an independent
// calculation of the expected sums.
class PracticeLogPageTest : public PlayerPageTest {
protected:
    // Writes the records directly and uses PracticeLogBox only for the form of the day key. The
    // page is thus tested on stored data that its own recording code did not produce.
    void seed()
    {
        tarnel::BoxImpl& box = store.openBox("practicelog");
        std::map<QDate, tarnel::ValueMap> records;
        // A day is one record, so its entries are gathered first and each day key is put once.
        // Yesterday, for example, holds two entries for Etude.mp3 under different keys.
        for (const Seed& s : kSeeds)
            records[today.addDays(-s.daysAgo)].emplace_back(s.trackKey, s.seconds);
        for (auto& [day, record] : records)
            box.put(PracticeLogBox::dayKey(day), std::move(record));
    }

    // The sum of the seeded seconds that pass the filter.
    template <typename Filter>
    static double seeded(Filter&& keep)
    {
        // The sums are added in the order of the seeds, which need not be the page's order.
        // Callers therefore compare them with EXPECT_DOUBLE_EQ, which tolerates a difference in
        // the last bits.
        double sum = 0.0;
        for (const Seed& s : kSeeds) {
            if (keep(s))
                sum += s.seconds;
        }
        return sum;
    }

    // Returns null if the entry is missing or another page is shown. The fatal ASSERT macros
    // cannot be used in a function that returns a value, so every caller has to check the result
    // itself.
    PracticeLogPage* openLog()
    {
        const QList<QAction*> entries = page->menu()->actions();
        // The entry is found by its data, so neither its place nor its text matters for the
        // search; the text has its own check below.
        const auto entry = std::find_if(entries.begin(), entries.end(), [](QAction* action) {
            return action->data().toString() == QLatin1String("practiceLog");
        });
        EXPECT_NE(entry, entries.end());
        if (entry == entries.end())
            return nullptr;
        EXPECT_EQ((*entry)->text(), QStringLiteral("Übungsprotokoll"));
        (*entry)->trigger();
        auto* log = qobject_cast<PracticeLogPage*>(app->currentPage());
        // Lets the new page lay itself out, because the tests click at coordinates taken from its
        // widgets.
        if (log != nullptr)
            QCoreApplication::processEvents();
        return log;
    }

    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the table. The row counts in the current sort order.
    void clickRow(PracticeLogPage* log, int row)
    {
        QTableView* table = log->pieceTable();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Read once per test, so the seeds and the expectations start from the same day.
    const QDate today = QDate::currentDate();
};

TEST_F(PracticeLogPageTest, TheBoxStaysClosedUntilThePageOpensAndBackReturnsHome)
{
    makePage();
    const fs::path file = dir / "documents" / "practicelog.tarnel";
    // This has to be checked before openLog(), which creates the file even when there is nothing
    // to store.
    EXPECT_FALSE(fs::exists(file)) << "the first frame needs no practice log";
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(log->appBar()->title(), QStringLiteral("Übungsprotokoll"));
    EXPECT_FALSE(log->exportButton()->isEnabled()) << "nothing to export yet";
    EXPECT_EQ(log->todayLabel()->text(), QStringLiteral("0 s"));
    EXPECT_EQ(log->pieceModel()->rowCount(), 0);

    QTest::mouseClick(log->appBar()->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_EQ(app->currentPage(), page);
}

TEST_F(PracticeLogPageTest, TheChartAndTotalsShowWhatTheBoxHolds)
{
    seed();
    makePage();
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);

    const std::vector<DayBar>& bars = log->chart()->bars();
    ASSERT_EQ(bars.size(), 30u);
    EXPECT_EQ(bars.back().date, today);
    // Index 29 is today and index 0 is 29 days ago. Days without practice, such as three days ago,
    // need a bar as well, with a total of zero.
    for (int i = 0; i < 30; ++i) {
        const QDate date = today.addDays(i - 29);
        EXPECT_EQ(bars[static_cast<std::size_t>(i)].date, date);
        EXPECT_DOUBLE_EQ(bars[static_cast<std::size_t>(i)].totalSeconds,
                         seeded([&](const Seed& s) { return today.addDays(-s.daysAgo) == date; }))
            << date.toString(Qt::ISODate).toStdString();
    }

    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday gives 1 - 3 = -2 days. On
    // a Monday only today's two entries count for the week.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    EXPECT_EQ(log->todayLabel()->text(), formatPracticeTime(seeded([](const Seed& s) { return s.daysAgo == 0; })));
    EXPECT_EQ(log->weekLabel()->text(),
              formatPracticeTime(seeded([&](const Seed& s) { return today.addDays(-s.daysAgo) >= monday; })));
    EXPECT_EQ(log->allTimeLabel()->text(), formatPracticeTime(seeded([](const Seed&) { return true; })));

    // The pieces, the most practised first; Etude's two keys are one piece.
    PracticePieceModel* model = log->pieceModel();
    // The seeds use four track keys for three pieces. The all-time order is Walzer with 8120 s,
    // Blues with 7500 s and Etude with 3504.75 s.
    ASSERT_EQ(model->rowCount(), 3);
    // Starting from infinity lets the first row pass the check for falling totals.
    double previous = std::numeric_limits<double>::infinity();
    for (int row = 0; row < 3; ++row) {
        const QString name = model->data(model->index(row, PracticePieceModel::name)).toString();
        // kValueRole gives the number behind the cell, not the formatted time.
        const double allTime = model->data(model->index(row, PracticePieceModel::allTime), PracticePieceModel::kValueRole).toDouble();
        EXPECT_DOUBLE_EQ(allTime, seeded([&](const Seed& s) { return pieceOf(s.trackKey) == name; })) << name.toStdString();
        EXPECT_LE(allTime, previous);
        previous = allTime;
    }
}

TEST_F(PracticeLogPageTest, AClickOnAPieceMarksItsPartInEachBarAndListsItsDays)
{
    seed();
    makePage();
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    // Row 1 is Blues.mp3 in the order the page opens with, practised 2, 9 and 29 days ago.
    clickRow(log, 1);
    ASSERT_TRUE(log->selectedPiece());
    // The selection is an index into the history's pieces, not a row. It stays valid when the
    // table is sorted, and pieceAt() translates a row into it.
    const QString name = log->history().pieces().at(*log->selectedPiece());
    EXPECT_EQ(log->pieceModel()->pieceAt(1), *log->selectedPiece());
    EXPECT_EQ(log->chart()->selectedPiece(), name);
    for (const DayBar& bar : log->chart()->bars()) {
        EXPECT_DOUBLE_EQ(bar.selectedSeconds, seeded([&](const Seed& s) {
                             return pieceOf(s.trackKey) == name && today.addDays(-s.daysAgo) == bar.date;
                         }));
    }

    // The map serves as a sorted set: several entries on one day make one row, and its first key
    // is the smallest offset, which is the latest day.
    std::map<int, bool> daysAgo;
    for (const Seed& s : kSeeds) {
        if (pieceOf(s.trackKey) == name)
            daysAgo[s.daysAgo] = true;
    }
    QTableWidget* days = log->dayTable();
    ASSERT_EQ(days->rowCount(), static_cast<int>(daysAgo.size()));
    EXPECT_EQ(days->item(0, 0)->text(), formatPracticeDay(today.addDays(-daysAgo.begin()->first))) << "latest first";
    EXPECT_TRUE(log->daysTitle()->text().endsWith(name));

    // The arrow keys move the choice on.
    log->pieceTable()->setFocus();
    QTest::keyClick(log->pieceTable(), Qt::Key_Down);
    EXPECT_EQ(log->selectedPiece(), log->pieceModel()->pieceAt(2));
}

TEST_F(PracticeLogPageTest, TheHeadersSortByTheTrueValues)
{
    seed();
    makePage();
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    // A piece is chosen before the first sort, so each new order has to carry the choice along to
    // another row.
    clickRow(log, 0);
    const int chosen = *log->selectedPiece();
    QHeaderView* header = log->pieceTable()->horizontalHeader();
    PracticePieceModel* model = log->pieceModel();
    // The name comes up twice, with other columns in between, so returning to a column is covered
    // too. The direction is read from the header after each click and not assumed.
    for (const int column : {int(PracticePieceModel::name), int(PracticePieceModel::thisWeek),
                             int(PracticePieceModel::allTime), int(PracticePieceModel::name)}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        ASSERT_EQ(header->sortIndicatorSection(), column);
        const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
        // Comparing neighbours is enough to prove the whole order, and equal values may stand
        // either way round.
        for (int row = 1; row < model->rowCount(); ++row) {
            const QVariant before = model->data(model->index(row - 1, column), PracticePieceModel::kValueRole);
            const QVariant after = model->data(model->index(row, column), PracticePieceModel::kValueRole);
            // Names are compared as text and the two times as numbers, since formatted times would
            // not sort by length.
            const bool inOrder = column == PracticePieceModel::name
                                     ? (ascending ? before.toString() <= after.toString()
                                                  : before.toString() >= after.toString())
                                     : (ascending ? before.toDouble() <= after.toDouble()
                                                  : before.toDouble() >= after.toDouble());
            EXPECT_TRUE(inOrder) << "column " << column << " row " << row;
        }
        EXPECT_EQ(model->pieceAt(log->pieceTable()->currentIndex().row()), chosen) << "the choice stays";
    }
}

// The width the style finds the column's cells need, every row measured.
int cellsWidth(QAbstractItemView* view, int column)
{
    // The parameter is the base class on purpose: QTableView makes this function protected, while
    // QAbstractItemView has it public.
    return view->sizeHintForColumn(column);
}

// Every time and every title is shown whole, in the program's theme (bold titles with
// padding) and however the table is sorted: the columns are not fitted again when the
// order changes.
TEST_F(PracticeLogPageTest, TimesAndTitlesFitTheirColumnsInEveryOrder)
{
    // The theme has to be set before the page is built, because its fonts and padding decide how
    // wide the columns become.
    applyTheme(*qApp);
    seed();
    // One more entry of 4321 hours gives an unusually wide time. At 100 days back it lies outside
    // this week and the chart, so it widens the all-time column alone.
    tarnel::BoxImpl& box = store.openBox("practicelog");
    box.put(PracticeLogBox::dayKey(today.addDays(-100)), tarnel::ValueMap{{"fs:2:Marathon.mp3", 4321.0 * 3600}});
    makePage(true, {900, 700});
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    QTableView* table = log->pieceTable();
    QHeaderView* header = table->horizontalHeader();
    // Each click changes the order and moves the sort mark to another title. Both time columns are
    // measured after every click, not just the one that was clicked.
    for (const int column : {int(PracticePieceModel::thisWeek), int(PracticePieceModel::allTime)}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        for (const int shown : {int(PracticePieceModel::thisWeek), int(PracticePieceModel::allTime)}) {
            EXPECT_LE(header->sectionSizeHint(shown), table->columnWidth(shown)) << "title of column " << shown;
            EXPECT_LE(cellsWidth(table, shown), table->columnWidth(shown)) << "times of column " << shown;
        }
    }
    clickRow(log, 0);
    EXPECT_LE(cellsWidth(log->dayTable(), 1), log->dayTable()->columnWidth(1));
}

TEST_F(PracticeLogPageTest, TheExportWritesTheFileAndSaysSo)
{
    seed();
    makePage();
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->exportButton()->isEnabled());
    const fs::path target = dir / "log.csv";
    // The answer is prepared first because the file dialog opens during the click.
    dialogs.answer(qstr(target));
    QTest::mouseClick(log->exportButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, QStringLiteral("Export abgeschlossen"));
    // The 13 seeds make 12 lines: yesterday's two entries for Etude.mp3 are merged into one, and
    // the heading is not counted.
    EXPECT_EQ(alerts.shown[0].text, QStringLiteral("Datei: %1\nZeilen: %2").arg(qstr(target)).arg(std::size(kSeeds) - 1));
    EXPECT_TRUE(readFile(target).starts_with("Datum;Datei;Sekunden\n"));

    // The folders in this path do not exist, so the file cannot be written. The failure has to
    // appear as a second alert with its own title.
    dialogs.answer(qstr(dir / "missing" / "folder" / "log.csv"));
    QTest::mouseClick(log->exportButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].title, QStringLiteral("Export fehlgeschlagen"));
}

TEST_F(PracticeLogPageTest, ThePageFitsA900PixelWindow)
{
    seed();
    makePage(true, {900, 700});
    PracticeLogPage* log = openLog();
    ASSERT_NE(log, nullptr);
    auto* scroll = log->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // If the content can shrink to the width of the viewport, nobody has to scroll sideways.
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
    // Thirty bars share the width, so a lower bound on one of them shows that the chart was not
    // squeezed to make the page fit. The name column gets a bound for the same reason.
    EXPECT_GE(log->chart()->barRect(0).width(), 12.0);
    EXPECT_GE(log->pieceTable()->columnWidth(PracticePieceModel::name), 150);
}

}  // namespace
}  // namespace orvanta::test
