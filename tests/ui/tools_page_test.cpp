/*
 * Drives the tools page the way a user does: a test queues answers for the coming file dialogs,
 * clicks a button by its label, and then compares the alerts shown and the loops stored. The page
 * has to be opened with openTools() before the other helpers use it, and the answers have to be
 * queued before the click, in the order the dialogs ask for them. The scripted dialogs, the
 * recorded alerts, the storage and the temporary folder come from PlayerPageTest and are shared by
 * the helpers. Alerts pile up within a test until it clears them.
 */
#include "player_page_fixture.h"

#include "ui/pages/loop_point_field.h"
#include "ui/pages/tools_page.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/app_bar.h"

#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <sqlite3.h>

namespace orvanta::test {
namespace {

using Request = ScriptedDialogs::Request;

// Buttons are looked up by these labels, and click() also picks the tab from them, so they have to
// match the page's texts exactly.
const QString kExport = QStringLiteral("Export Loop-DB (JSON)");
const QString kImport = QStringLiteral("Import Loop-DB (JSON)");
const QString kCsv = QStringLiteral("CSV -> Loop-JSON konvertieren");
const QString kDravik = QStringLiteral("dravik.db -> Loop-JSON konvertieren");

// The entries are pasted in as they are, so a caller can add malformed members to an otherwise
// valid file. Several entries need their own ", " between them.
std::string loopFile(const std::string& entries)
{
    return R"({"format": "tessilo.loopdb", "version": 1, "loops": [)" + entries + "]}";
}

std::string entry(const char* key, double a, double b)
{
    return std::string(R"({"trackKey": ")") + key + R"(", "a": )" + std::to_string(a) + R"(, "b": )" +
           std::to_string(b) + R"(, "enabled": true})";
}

// Starts with the player page in front; `tools` stays null until openTools() has run.
class ToolsPageTest : public PlayerPageTest {
protected:
    void SetUp() override
    {
        PlayerPageTest::SetUp();
        makePage();
    }

    ToolsPage* openTools()
    {
        // Relies on Tools being the first entry of the player page's menu. The cast below gives
        // null if a different kind of page came to the front, and `tools` is set anew at each
        // opening because the earlier page is gone after closing.
        page->menu()->actions().front()->trigger();
        tools = qobject_cast<ToolsPage*>(app->currentPage());
        return tools;
    }

    void click(const QString& buttonText)
    {
        QPushButton* button = tools->button(buttonText);
        ASSERT_NE(button, nullptr) << buttonText.toStdString();
        // Brings the button's tab to the front before the click: CSV is on tab 1, dravik on tab 2,
        // and export and import share tab 0.
        tools->tabBar()->setCurrentIndex(buttonText == kCsv ? 1 : buttonText == kDravik ? 2 : 0);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Without a name, findChild returns the first tool button it finds in the app bar, which has
    // to be the one that leaves the page. `tools` is not reset here, so call openTools() before
    // using it again.
    void closeTools() { QTest::mouseClick(tools->appBar()->findChild<QToolButton*>(), Qt::LeftButton); }

    QString pickFileWith(const std::string& name, const std::string& bytes)
    {
        const QString path = qstr(dir.write(name, bytes));
        dialogs.answer(path);
        return path;
    }

    // An SQLite file made by `statements`, as the answer of the next file dialog.
    void pickDatabaseWith(const std::string& name, const char* statements)
    {
        const std::filesystem::path database = dir / name;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the path is queued, so the page opens a finished file on which the test
        // holds no lock.
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        dialogs.answer(qstr(database));
    }

    // Queues a target path without creating the file. In a conversion it has to follow the answer
    // for the input, since the input is asked for first.
    QString saveAs(const std::string& name)
    {
        const QString path = qstr(dir / name);
        dialogs.answer(path);
        return path;
    }

    void expectAlerts(const std::vector<ScriptedAlerts::Alert>& expected)
    {
        // A different count ends the helper here, which keeps the index below inside both lists.
        // The whole record is compared, so alerts from earlier steps count too unless they were
        // cleared.
        ASSERT_EQ(alerts.shown.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(alerts.shown[i].title, expected[i].title) << "alert " << i;
            EXPECT_EQ(alerts.shown[i].text, expected[i].text) << "alert " << i;
        }
    }

    // Keeps the order in which the storage lists its loops, and the expected lists depend on it.
    QStringList storedKeys() const
    {
        QStringList keys;
        for (const auto& [key, loop] : storage.getAllTrackLoops())
            keys << key;
        return keys;
    }

    ToolsPage* tools = nullptr;
};

TEST_F(ToolsPageTest, EachButtonStartsItsOperationWithTheDialogsItNeeds)
{
    openTools();
    const struct {
        QString button;
        Request::Kind firstDialog;
    } cases[] = {
        {kExport, Request::saveFile},
        {kImport, Request::openFiles},
        {kCsv, Request::openFiles},
        {kDravik, Request::openFiles},
    };
    for (const auto& c : cases) {
        dialogs.cancel();
        click(c.button);
        ASSERT_FALSE(dialogs.requests().empty());
        EXPECT_EQ(dialogs.requests().back().kind, c.firstDialog) << c.button.toStdString();
        EXPECT_TRUE(dialogs.scriptDone()) << c.button.toStdString();
    }
    EXPECT_TRUE(alerts.shown.empty()) << "a cancelled file dialog ends the action silently";
}

// An option row toggles its flag on a click anywhere along it, at both window widths.
TEST_F(ToolsPageTest, AClickAnywhereOnAnOptionRowTogglesItsFlag)
{
    // The page is opened anew for each width, and `expected` starts at false again, so both
    // options have to be off on a fresh page.
    for (const int width : {1280, 900}) {
        app->resize(width, 800);
        openTools();
        // The page's layout is in place.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QCheckBox* row : {tools->filenameOnlyBox(), tools->replaceBox()}) {
            QWidget* tab = row->parentWidget();
            const int y = row->geometry().center().y();
            // On the box, on its text, and at the far end of the row.
            const int xs[] = {row->x() + 4, row->x() + row->fontMetrics().horizontalAdvance(row->text()) / 2,
                              tab->width() - 16 - 2};
            bool expected = false;
            for (const int x : xs) {
                // The click is addressed to the row's parent in the parent's coordinates, which is
                // why the points are built from row->x().
                QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(x, y));
                expected = !expected;
                EXPECT_EQ(row->isChecked(), expected) << width << " " << row->text().toStdString() << " at " << x;
            }
        }
        // Three clicks take a flag from off to on, off and on again, so both end up set.
        EXPECT_TRUE(tools->filenameOnly());
        EXPECT_TRUE(tools->replace());
        closeTools();
    }
}

TEST_F(ToolsPageTest, ImportTakesTheOptionsAsTheyAreAtTheClick)
{
    openTools();
    // The storage holds fs:2:old.mp3 and the file brings fs:1:new.mp3. Plain import keeps both,
    // and replacing drops the old one. With file-name matching the new entry finds no stored
    // new.mp3 and is not created, so the old loop stays alone, or nothing is left when replacing.
    const struct {
        bool filenameOnly;
        bool replace;
        QStringList keysAfter;
    } cases[] = {
        {false, false, {"fs:1:new.mp3", "fs:2:old.mp3"}},
        {false, true, {"fs:1:new.mp3"}},
        {true, false, {"fs:2:old.mp3"}},  // file-name matching creates nothing
        {true, true, {}},
    };
    for (const auto& c : cases) {
        // Without this reset the keys left by one case would show up in the result of the next.
        storage.deleteAllTrackLoops();
        storage.saveTrackLoop(QStringLiteral("fs:2:old.mp3"), *TrackLoop::make(1.0, 2.0, false));
        tools->filenameOnlyBox()->setChecked(c.filenameOnly);
        tools->replaceBox()->setChecked(c.replace);
        pickFileWith("in.json", loopFile(entry("fs:1:new.mp3", 4.0, 8.0)));
        click(kImport);
        EXPECT_EQ(storedKeys(), c.keysAfter) << c.filenameOnly << c.replace;
    }
}

TEST_F(ToolsPageTest, ExportOfAnEmptyDatabase)
{
    openTools();
    const QString path = saveAs("loops.json");
    click(kExport);
    // Having nothing to export still counts as success and is reported with zero entries.
    expectAlerts({{QStringLiteral("Export abgeschlossen"), QStringLiteral("Datei: %1\nEinträge: 0").arg(path)}});
}

TEST_F(ToolsPageTest, ImportShowsItsSixLinesAndThePlayerShowsTheNewLoop)
{
    const TrackItemPtr track = loadOneTrack();
    storage.saveTrackLoop(QStringLiteral("fs:2:other.mp3"), *TrackLoop::make(1.0, 2.0, false));
    openTools();
    // Four members: song.mp3 has no stored match and is created, while fs:3:other.mp3 falls back
    // to the stored fs:2:other.mp3 by its file name. The number 17 and the object without a, b and
    // enabled are the two invalid ones.
    pickFileWith("in.json", loopFile(entry("fs:1:song.mp3", 4.5, 9.0) + ", " + entry("fs:3:other.mp3", 1.0, 3.0) +
                                     R"(, 17, {"trackKey": "x"})"));
    click(kImport);
    expectAlerts({{QStringLiteral("Import abgeschlossen"),
                   QStringLiteral("Gueltige Eintraege: 2\nExakt ueberschrieben: 0\nDateiname-Fallback: 1\n"
                                  "Neu angelegt: 1\nUebersprungen: 0\nUngueltig: 2")}});
    closeTools();
    // The loaded track picks up its imported loop without being selected again.
    EXPECT_EQ(page->fieldA()->text(), QStringLiteral("4.5"));
    EXPECT_EQ(page->fieldB()->text(), QStringLiteral("9.0"));
    EXPECT_EQ(page->seekBar()->loop()->a, 4.5);
    (void)track;
}

TEST_F(ToolsPageTest, RejectedImportsShowTheirMessage)
{
    openTools();
    const struct {
        const char* content;
        const char* message;
    } cases[] = {
        {R"({"format": "other", "version": 1, "loops": []})", "Unbekanntes Loop-DB Format."},
        {"[1, 2]", "JSON-Root ist kein Objekt."},
    };
    for (const auto& c : cases) {
        // expectAlerts compares the whole record, so the alert of the previous case has to go
        // first.
        alerts.shown.clear();
        pickFileWith("in.json", c.content);
        click(kImport);
        expectAlerts({{QStringLiteral("Import fehlgeschlagen"), QString::fromUtf8(c.message)}});
    }

    // Malformed JSON is rejected with the parser's own description.
    alerts.shown.clear();
    // The text breaks off after the colon, where a value has to follow.
    pickFileWith("in.json", "{\"format\": ");
    click(kImport);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, QStringLiteral("Import fehlgeschlagen"));
    // The wording belongs to the JSON parser, so the test asks just for some text.
    EXPECT_FALSE(alerts.shown[0].text.isEmpty());
}

TEST_F(ToolsPageTest, AnImportWithAMemberOfTheWrongKindShowsNothingAndChangesNothing)
{
    storage.saveTrackLoop(QStringLiteral("fs:1:keep.mp3"), *TrackLoop::make(1.0, 2.0, true));
    openTools();
    tools->replaceBox()->setChecked(true);
    // Here `enabled` is a number instead of a boolean. Unlike the entries that an import counts as
    // invalid, this one makes the whole import fail. The good entry before it is not stored, and
    // the replace option has not removed the existing loop either.
    pickFileWith("in.json",
                 loopFile(entry("fs:1:new.mp3", 1.0, 2.0) + R"(, {"trackKey": "fs:1:y.mp3", "a": 1, "b": 2, "enabled": 1})"));
    // Captured around the click alone, so that the checks below see what this one import reported.
    testing::internal::CaptureStderr();
    click(kImport);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(storedKeys(), QStringList{"fs:1:keep.mp3"});
    // rfind with position 0 can match nowhere but at the start, which makes it a test for the
    // prefix. Together with the newline count this asks for a single line of report.
    EXPECT_EQ(reported.rfind("Unhandled exception: ", 0), 0u) << reported;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

TEST_F(ToolsPageTest, ConversionsShowTheirThreeLines)
{
    openTools();
    // The first row has seven fields, with 1.5 and 4 as the last two, and is converted. The second
    // has two fields and is skipped.
    pickFileWith("in.csv", "C:\\Musik\\a.mp3;x;x;x;x;1.5;4\nkurz;1\n");
    const QString csvOut = saveAs("csv.json");
    click(kCsv);

    // The second of the three rows holds the text 'x' where a number is needed for a, so two are
    // converted and one is skipped.
    pickDatabaseWith("dravik.db", "CREATE TABLE music(path, title, artist, album, length, a, b);"
                                  "INSERT INTO music VALUES ('/m/a.mp3', '', '', '', 0, 1.0, 2.0);"
                                  "INSERT INTO music VALUES ('/m/b.mp3', '', '', '', 0, 'x', 2.0);"
                                  "INSERT INTO music VALUES ('/m/c.mp3', '', '', '', 0, 3.0, 4.0);");
    const QString dravikOut = saveAs("dravik.json");
    click(kDravik);

    expectAlerts({
        {QStringLiteral("CSV konvertiert"), QStringLiteral("Datei: %1\nKonvertiert: 1\nÜbersprungen: 1").arg(csvOut)},
        {QStringLiteral("dravik.db konvertiert"),
         QStringLiteral("Datei: %1\nKonvertiert: 2\nÜbersprungen: 1").arg(dravikOut)},
    });
}

// A chosen path is shown exactly as chosen, even when it holds what looks like a
// placeholder to a text template.
TEST_F(ToolsPageTest, ResultDialogsShowAPathWithPercentSignsExactly)
{
    openTools();
    // If a message were built by chained arg() calls, the %1 inside an inserted path would be
    // filled by the next value. The expected texts are joined with + for the same reason, so that
    // they cannot suffer the same change.
    const std::string name = "loop%1 %2 %3 100%.json";
    const QString exported = saveAs("export " + name);
    click(kExport);

    pickFileWith("in.csv", "C:\\Musik\\a.mp3;x;x;x;x;1.5;4\n");
    const QString csvOut = saveAs("csv " + name);
    click(kCsv);

    pickDatabaseWith("dravik.db", "CREATE TABLE music(path, title, artist, album, length, a, b);"
                                  "INSERT INTO music VALUES ('/m/a.mp3', '', '', '', 0, 1.0, 2.0);");
    const QString dravikOut = saveAs("dravik " + name);
    click(kDravik);

    expectAlerts({
        {QStringLiteral("Export abgeschlossen"), QStringLiteral("Datei: ") + exported + QStringLiteral("\nEinträge: 0")},
        {QStringLiteral("CSV konvertiert"),
         QStringLiteral("Datei: ") + csvOut + QStringLiteral("\nKonvertiert: 1\nÜbersprungen: 0")},
        {QStringLiteral("dravik.db konvertiert"),
         QStringLiteral("Datei: ") + dravikOut + QStringLiteral("\nKonvertiert: 1\nÜbersprungen: 0")},
    });
}

TEST_F(ToolsPageTest, DravikFailuresTheUserCanActOnAreShown)
{
    openTools();
    // No save path is queued for either file, as both messages are expected without a target
    // having been chosen.
    pickDatabaseWith("narrow.db", "CREATE TABLE music(path, b, c)");
    click(kDravik);
    // Plain text under a database name. SQLite does not look at the header on opening, so its own
    // message appears once the file is first read.
    pickFileWith("notes.db", "Pfad;Titel\n");
    click(kDravik);

    expectAlerts({
        {QStringLiteral("Konvertierung fehlgeschlagen"),
         QStringLiteral("Die Tabelle \"music\" hat nur 3 Spalten, benötigt werden mindestens 7.")},
        {QStringLiteral("Konvertierung fehlgeschlagen"), QStringLiteral("file is not a database")},
    });
}

TEST_F(ToolsPageTest, AClosedPageOpensNoDialogButTheImportStillLands)
{
    loadOneTrack();
    openTools();
    // Written directly instead of through pickFileWith(), because this answer also carries a
    // callback that pops the page while the import is waiting.
    const QString path = qstr(dir.write("in.json", loopFile(entry("fs:1:song.mp3", 12.5, 30.0))));
    // Closed, but not yet deleted when the import returns.
    dialogs.answer(path, [this] { app->popPage(); });
    click(kImport);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(app->currentPage(), page);
    // The import writes to the storage and the player shows the result, although the page that
    // started it is no longer in front.
    EXPECT_EQ(storage.getTrackLoop(QStringLiteral("fs:1:song.mp3"))->a, 12.5);
    EXPECT_EQ(page->fieldA()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(page->seekBar()->loop()->b, 30.0);
}

TEST_F(ToolsPageTest, APageDeletedWhileItsOperationWaitsOpensNoDialog)
{
    openTools();
    // Becomes null when the page is destroyed, whereas `tools` would go on holding the old
    // address.
    const QPointer<ToolsPage> watched(tools);
    dialogs.answer(qstr(dir / "out.json"), [this] {
        closeTools();
        // Delivers the pending deletion at once, so the page is already gone when the export gets
        // its path and goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    click(kExport);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(alerts.shown.empty());
}

}  // namespace
}  // namespace orvanta::test
