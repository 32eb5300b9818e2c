// Renders the widgets of the user interface into PNG files, so that their look can be
// judged without a screen: ui_screenshots <output folder>.
#include "fake_audio_component.h"
#include "float_wav_writer.h"
#include "musical_signal.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

#include "models/slot_source.h"
#include "services/storage_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/controllers/slot_state.h"
#include "ui/pages/player_page.h"
#include "ui/pages/practice_log_page.h"
#include "ui/pages/tools_page.h"
#include "ui/shortcuts/shortcut_sheet.h"
#include "ui/shortcuts/shortcut_table.h"
#include "ui/qt_alert_dialogs.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/loop_magnifier.h"
#include "ui/widgets/slot_panel.h"

#include <tarnel/tarnel.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <random>
#include <tuple>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// Set once by main() before the first picture; write() resolves every file name against it.
QDir output;

// QPixmap::save() takes the format from the ending. A picture that cannot be saved is reported on
// stderr and the run goes on with the next one, so the exit code does not reflect it.
void write(const QPixmap& picture, const QString& name)
{
    const QString path = output.filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Showing the widget and processing events lets it be polished and laid out before it is grabbed.
// For a widget already on show, show() changes nothing.
void save(QWidget& widget, const QString& name)
{
    widget.show();
    QCoreApplication::processEvents();
    write(widget.grab(), name);
}

// Handling one event may post others, such as a layout request followed by a repaint, so one round
// is not enough. The fixed number of rounds also ends when a widget keeps posting events.
void flush()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// File names of the kind musicians keep: long, with umlauts, dashes and brackets.
QString trackName(int index)
{
    static const QStringList titles = {
        QStringLiteral("Bach - Cello Suite No. 1 in G major, BWV 1007 - Prélude.flac"),
        QStringLiteral("Übung 3 – Tonleitern in Dur und Moll.flac"),
        QStringLiteral("Blues in F (Backing Track 90 bpm).mp3"),
        QStringLiteral("Étude Op. 10 No. 3 – langsam.ogg"),
        QStringLiteral("Scale warm-up.wav"),
    };
    // The titles repeat after five, and the number in front keeps the names distinct: index 7
    // gives "008 Blues in F (Backing Track 90 bpm).mp3", as 7 % 5 is 2.
    return QStringLiteral("%1 %2").arg(index + 1, 3, 10, QLatin1Char('0')).arg(titles.at(index % titles.size()));
}

// Builds the state in memory without creating a file, which is enough for a panel that only lists
// names. An empty selected means that no track is chosen.
SlotStatePtr folderSlot(int slot, int count, std::optional<int> selected)
{
    TrackList tracks;
    for (int i = 0; i < count; ++i) {
        const QString name = trackName(i);
        tracks.append(makeTrackItem(slot, QStringLiteral("/music/") + name, name, QStringLiteral("fs:1:") + name));
    }
    const QString folder = QStringLiteral("/home/anna/Musik/Üben/Gitarre/Repertoire 2026/Sammlung %1").arg(slot);
    return SlotState::make(SlotSource::make(slot, SlotMode::directory, folder, folder, {}), tracks, selected);
}

// Handlers that do nothing, given by position: the order has to match the members of
// SlotPanelCallbacks, where the fourth takes an int.
SlotPanelCallbacks allCallbacks()
{
    return {[] {}, [] {}, [] {}, [](int) {}, [] {}};
}

void renderSlotPanels()
{
    // The page lives on the stack and owns the layout and panels made with new, which go with it
    // at the end of the function.
    QWidget page;
    page.resize(1280, 560);
    auto* row = new QHBoxLayout(&page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto* first = new SlotPanel(1, &page);
    first->setCallbacks(allCallbacks());
    first->setSlotState(folderSlot(1, 1000, 3));
    auto* second = new SlotPanel(2, &page);
    second->setCallbacks(allCallbacks());
    // Borrows the tracks of a folder state and puts them under a source of picked files. The
    // temporary state lives until the end of this statement, long enough for its tracks to be
    // passed on.
    second->setSlotState(SlotState::make(SlotSource::make(2, SlotMode::files, QStringLiteral("3 Dateien"), std::nullopt, {}),
                                         folderSlot(2, 3, std::nullopt)->tracks, 0));
    // The third panel gets no state and so shows how a slot looks before anything is picked.
    auto* third = new SlotPanel(3, &page);
    third->setCallbacks(allCallbacks());
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    row->addWidget(third, 1, Qt::AlignTop);
    save(page, QStringLiteral("slot_panels"));

    QWidget narrow;
    narrow.resize(360, 560);
    auto* column = new QVBoxLayout(&narrow);
    column->setContentsMargins(16, 16, 16, 16);
    auto* panel = new SlotPanel(1, &narrow);
    panel->setCallbacks(allCallbacks());
    panel->setSlotState(folderSlot(1, 40, 1));
    column->addWidget(panel);
    save(narrow, QStringLiteral("slot_panel_narrow"));
}

// The player as a user sees it after some practice: three filled slots, a track
// loaded with a few sections, a loop on, the tempo trainer three passes in, on
// temporary storage with an audio component that plays nothing.
class PlayerScene {
public:
    PlayerScene()
    {
        // Storage has to be initialized before the app is made, because the page built by the
        // factory works on it. Both factories keep a plain pointer to what they create and hand
        // the object itself over, so page_ and audio_ own nothing.
        storage_.initialize(path("documents"));
        app_.emplace([this] {
            page_ = new PlayerPage(storage_, dialogs_, alerts_, [this] {
                auto component = std::make_unique<test::FakeAudioComponent>();
                audio_ = component.get();
                return component;
            });
            return page_;
        });
    }

    // Without an exposed window the scene goes on after a message on stderr. The final flush()
    // settles the layout for the new size.
    void showAt(QSize size)
    {
        app_->resize(size);
        app_->show();
        if (!QTest::qWaitForWindowExposed(&*app_))
            std::fprintf(stderr, "the window was never shown\n");
        flush();
    }

    void fillSlotsAndPlayALoop()
    {
        PlayerController& controller = page_->controller();
        // Each scripted answer is queued before the call that opens the dialog, since the pick
        // takes its answer from there.
        dialogs_.answer(folderOf(QStringLiteral("Repertoire 2026"), 40));
        controller.pickDirectory(1);
        const QString files = folderOf(QStringLiteral("Einzelstücke"), 3);
        QStringList picked;
        for (int i = 0; i < 3; ++i)
            picked << files + QLatin1Char('/') + trackName(i);
        dialogs_.answer(picked);
        controller.pickFiles(2);
        dialogs_.answer(folderOf(QStringLiteral("Blues-Begleitungen"), 12));
        controller.pickDirectory(3);

        const TrackItemPtr track = controller.slotStates().at(1)->tracks.at(2);
        // The music has to replace the placeholder text before the track is selected, because the
        // waveform is decoded from this file. The fake component is told the same length, 183.4
        // seconds, so that the waveform and the player's duration agree.
        writeMusic(track->path, 183.4);
        audio_->setDurationFor(track->path, 183'400ms);
        controller.selectTrack(2, 1);
        flush();
        saveSections(controller);
        // Saving the sections moves the loop each time and leaves it on the last passage, so the
        // loop to be shown is set afterwards. Its bounds are those of "Thema".
        controller.updateLoop(42.5, 96.3, true);
        controller.setSpeed(0.75);
        controller.setPitch(-2.0);
        controller.setPracticeSettings(practiceTools());
        controller.play();
        flush();
        for (int pass = 0; pass < 3; ++pass)
            audio_->wrap();
        // 71.2 seconds lies inside the loop from 42.5 to 96.3, so the position is drawn between A
        // and B.
        audio_->reportPosition(71'200ms);
        flush();
        waitForTheWaveform();
    }

    // The trainer from 60 % to 100 % in steps of 5 % every two passes, a count-in of
    // four clicks and a rest of two seconds.
    static PracticeSettings practiceTools()
    {
        // Whatever is not set here, such as the trainer's speeds and the number of clicks, keeps
        // the value of a fresh PracticeSettings. A change to those defaults changes the pictures.
        PracticeSettings settings;
        settings.stopAfterEnabled = true;
        settings.stopAfterPasses = 20;
        settings.trainerEnabled = true;
        settings.countInEnabled = true;
        settings.countInBpm = 96.0;
        settings.restSeconds = 2.0;
        return settings;
    }

    // A few passages of the loaded track, one of them the loop played.
    static void saveSections(PlayerController& controller)
    {
        // An end of -1.0 means an open end, up to the end of the track.
        const std::tuple<const char*, double, double> passages[] = {
            {"Intro", 0.0, 12.5},
            {"Thema", 42.5, 96.3},
            {"Solo T. 17–24", 96.3, 128.75},
            {"Schluss (ab Takt 41)", 150.0, -1.0},
        };
        for (const auto& [name, a, b] : passages) {
            // saveSection() takes only a name and stores the bounds of the current loop, so the
            // loop has to be moved first.
            controller.updateLoop(a, b);
            controller.saveSection(QString::fromUtf8(name));
        }
    }

    // The loaded track's overview is complete and drawn.
    void waitForTheWaveform()
    {
        const bool complete = QTest::qWaitFor(
            [this] {
                // Read anew at each poll, because the value may be null at first and be replaced
                // as decoding goes on. After 60 seconds the wait gives up with a message and the
                // picture is taken as it stands.
                const PeakSpanPtr& overview = page_->controller().waveform.value();
                return overview && overview->complete();
            },
            60'000);
        if (!complete)
            std::fprintf(stderr, "the waveform was never complete\n");
        flush();
    }

    // Puts the message straight into the controller, so no load has to fail for the picture.
    void showError(const QString& message)
    {
        page_->controller().errorMessage = message;
        page_->redraw();
        flush();
    }

    // About five weeks of practice up to today on five pieces, with days off; one piece
    // under two track keys, as when a file sits in two slots.
    void practiseForAMonth()
    {
        // The fixed seed repeats the same durations on every run with the same standard library;
        // the dates still move with today.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> minutes(8, 35);
        const QDate today = QDate::currentDate();
        // Writes to the box directly, so the records have to keep the log's own form: an ISO date
        // as the key, and under it a map from track key to seconds.
        tarnel::BoxImpl& box = store_.openBox("practicelog");
        for (int daysAgo = 36; daysAgo >= 0; --daysAgo) {
            // Days 4, 10, 16, 22, 28 and 34 are free, and so are 17 and 18, which makes one break
            // of three days. That leaves 29 of 37 days with practice, today among them.
            if (daysAgo % 6 == 4 || daysAgo == 17 || daysAgo == 18)
                continue;
            tarnel::ValueMap record;
            for (int piece = 0; piece < 5; ++piece) {
                // Each piece pauses every third day, shifted by its index, and the last piece only
                // begins twelve days ago. Today, with daysAgo 0, pieces 1, 2 and 4 are played.
                if ((daysAgo + piece) % 3 == 0 || (piece == 4 && daysAgo > 12))
                    continue;
                const QString slot = piece == 1 && daysAgo % 2 == 0 ? QStringLiteral("fs:3:") : QStringLiteral("fs:1:");
                // The first draw gives the minutes and the second the seconds, so a piece gets
                // between 488 and 2135 seconds a day.
                record.emplace_back((slot + trackName(piece)).toStdString(), minutes(random) * 60.0 + minutes(random));
            }
            box.put(today.addDays(-daysAgo).toString(Qt::ISODate).toStdString(), std::move(record));
        }
    }

    TessiloApp& app() { return *app_; }
    PlayerPage& page() { return *page_; }

private:
    QString path(const QString& name) const { return QString::fromStdString((dir_.path() / name.toStdString()).string()); }

    // A real piece of music in place of the stand-in file, so that the waveform shows.
    static void writeMusic(const QString& path, double seconds)
    {
        // One channel makes the number of samples equal the number of frames. At this rate 183.4
        // seconds are about four million floats, some 16 MB on disk, and the count fits an int
        // easily.
        constexpr int kRate = 22'050;
        const std::vector<float> samples = test::musicalSignal(seconds, kRate, 1);
        tool::FloatWavWriter writer(path.toStdString(), AudioFormat{kRate, 1});
        writer.write(samples.data(), static_cast<int>(samples.size()));
        writer.finish();
    }

    // The slots list files by name, so a few bytes of text will do; only a track that is to be
    // loaded needs writeMusic().
    QString folderOf(const QString& name, int count)
    {
        for (int i = 0; i < count; ++i)
            dir_.write((name + QLatin1Char('/') + trackName(i)).toStdString(), "not really audio");
        return path(name);
    }

    // The order matters, as members are destroyed from the last to the first: the app and its page
    // go before the dialogs, the storage and the store they refer to, and the folder goes last,
    // when nothing uses its files.
    test::TempDir dir_;
    tarnel::TarnelImpl store_;
    StorageService storage_{store_};
    test::ScriptedDialogs dialogs_;
    QtAlertDialogs alerts_;
    test::FakeAudioComponent* audio_ = nullptr;
    PlayerPage* page_ = nullptr;
    std::optional<TessiloApp> app_;
};

// The loop magnifier zoomed in on A, with the peaks decoded for that view.
void renderZoomedMagnifier(PlayerScene& scene)
{
    // 42.5 is the A that fillSlotsAndPlayALoop() sets, so that has to run on the scene first.
    LoopMagnifier* magnifier = scene.page().loopMagnifier();
    magnifier->zoomAround(magnifier->xOf(42.5), 0.02);
    const auto fineEnough = [magnifier] {
        const PeakSpanPtr& peaks = magnifier->detail();
        // The peaks are fine enough when one column covers no more time than one pixel, with 1 %
        // allowed for rounding: at 0.01 seconds per pixel, columns up to 0.0101 seconds pass.
        // Coarser peaks belong to the view before the zoom.
        return peaks && peaks->secondsPerColumn() <= magnifier->secondsPerPixel() * 1.01;
    };
    if (!QTest::qWaitFor(fineEnough, 20'000))
        std::fprintf(stderr, "the magnifier's peaks never came\n");
    flush();
    write(magnifier->grab(), QStringLiteral("loop_magnifier_zoomed"));
}

void renderPlayer()
{
    // Each width gets a scene of its own, so nothing carries over from one picture to the next.
    for (const auto& [width, name] : {std::pair{1280, "player_1280"}, std::pair{900, "player_900"}}) {
        PlayerScene scene;
        scene.showAt(QSize(width, 800));
        scene.fillSlotsAndPlayALoop();
        save(scene.app(), QString::fromUtf8(name));
        // The whole page, as far as it scrolls.
        write(scene.page().scrollArea()->widget()->grab(), QString::fromUtf8(name) + QStringLiteral("_full"));
        // Comes last because the zoom changes the magnifier, which the two pictures above show as
        // it was.
        if (width == 1280)
            renderZoomedMagnifier(scene);
    }

    PlayerScene empty;
    empty.showAt(QSize(1280, 800));
    save(empty.app(), QStringLiteral("player_first_start"));

    PlayerScene failing;
    failing.showAt(QSize(900, 800));
    failing.fillSlotsAndPlayALoop();
    failing.showError(QStringLiteral("Track konnte nicht geladen werden: Exception: Datei nicht gefunden: "
                                     "/home/anna/Musik/Üben/Gitarre/Repertoire 2026/003 Blues in F.mp3"));
    save(failing.app(), QStringLiteral("player_error"));
}

void renderShortcutSheet()
{
    PlayerScene scene;
    scene.showAt(QSize(1280, 800));
    // The sheet opens without blocking, so it can be photographed here and closed before the scene
    // goes.
    QDialog* sheet = openShortcutSheet(&scene.page(), playerShortcuts(), widgetKeyHints());
    flush();
    save(*sheet, QStringLiteral("shortcut_sheet"));
    sheet->close();
}

void renderToolsAndMenu()
{
    PlayerScene scene;
    scene.showAt(QSize(900, 600));
    // popup() returns at once, where exec() would wait for a choice. It takes screen coordinates,
    // hence the mapping from the page. The menu is a window of its own and has to be grabbed
    // itself.
    scene.page().menu()->popup(scene.page().mapToGlobal(QPoint(900 - 200, 56)));
    QCoreApplication::processEvents();
    write(scene.page().menu()->grab(), QStringLiteral("menu"));
    scene.page().menu()->hide();

    scene.page().openTools();
    // The current page is the tools page only after openTools(), so the cast has to follow it.
    auto* tools = qobject_cast<ToolsPage*>(scene.app().currentPage());
    tools->tabBar()->setCurrentIndex(1);
    save(scene.app(), QStringLiteral("tools_csv"));
    tools->tabBar()->setCurrentIndex(2);
    save(scene.app(), QStringLiteral("tools_dravik"));

    // The first tab comes last, since the focus picture and the alert below are taken over it.
    tools->tabBar()->setCurrentIndex(0);
    tools->replaceBox()->setChecked(true);
    scene.app().activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // Tab keys below are sent to whatever it returns.
    QApplication::setActiveWindow(&scene.app());
    // Keyboard focus on the import button: three Tabs on from the export button.
    tools->button(QStringLiteral("Export Loop-DB (JSON)"))->setFocus();
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    save(scene.app(), QStringLiteral("tools_loop_db"));

    // An alert over the tools page, photographed while it is open.
    QTimer::singleShot(0, [] {
        // showAlert() blocks in an event loop of its own, so this is queued beforehand and runs
        // inside that loop, when the alert is the active modal widget.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        save(*dialog, QStringLiteral("alert_import"));
        // Ends the alert's event loop; without it showAlert() would not return and the run would
        // stop here.
        dialog->accept();
    });
    QtAlertDialogs().showAlert(QStringLiteral("Import abgeschlossen"),
                               QStringLiteral("Gueltige Eintraege: 12\nExakt ueberschrieben: 9\nDateiname-Fallback: 2\n"
                                              "Neu angelegt: 1\nUebersprungen: 0\nUngueltig: 0"));
}

void renderPracticeLog()
{
    for (const auto& [width, name] : {std::pair{1280, "practice_log_1280"}, std::pair{900, "practice_log_900"}}) {
        PlayerScene scene;
        // The log is filled before the page is opened, so the page finds the records when it is
        // built.
        scene.practiseForAMonth();
        scene.showAt(QSize(width, 800));
        scene.page().openPracticeLog();
        auto* log = qobject_cast<PracticeLogPage*>(scene.app().currentPage());
        if (log == nullptr) {
            std::fprintf(stderr, "the practice log did not open\n");
            return;
        }
        flush();
        // Highlights the second piece, so the pictures also show the page with a selection.
        log->pieceTable()->selectRow(1);
        save(scene.app(), QString::fromUtf8(name));
    }

    PlayerScene empty;
    empty.showAt(QSize(900, 800));
    empty.page().openPracticeLog();
    flush();
    save(empty.app(), QStringLiteral("practice_log_empty"));
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform is read when QApplication is constructed, so it has to be set before. A
    // platform already chosen in the environment is kept; otherwise no screen is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The waveforms of the scenes are cached in a folder that goes away afterwards.
    const test::TempDir cache;
    // Also set before the application exists. The folder is declared ahead of the application and
    // so is removed after it.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path().string()));
    QApplication application(argc, argv);
    // Counted after QApplication has taken its own options, such as -style, out of argc and argv,
    // so these do not disturb the check.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots <output folder>\n");
        return 2;
    }
    output = QDir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and any missing parents, and succeeds if it is already there.
    if (!output.mkpath(QStringLiteral(".")))
        return 1;
    // Applied before the first widget is made, so every picture has the same look.
    applyTheme(application);
    renderPlayer();
    renderShortcutSheet();
    renderToolsAndMenu();
    renderPracticeLog();
    renderSlotPanels();
    return 0;
}
