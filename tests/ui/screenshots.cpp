// Renders the widgets of the user interface into PNG files, so that their look can be
// judged without a screen: ui_screenshots <output folder>.
#include "models/slot_source.h"
#include "ui/controllers/slot_state.h"
#include "ui/pages/tools_page.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/message_banner.h"
#include "ui/widgets/slot_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

QDir output;

void save(QWidget& widget, const QString& name)
{
    widget.show();
    QCoreApplication::processEvents();
    const QString path = output.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

SlotStatePtr folderSlot(int slot, int count, std::optional<int> selected)
{
    static const QStringList titles = {
        QStringLiteral("Bach - Cello Suite No. 1 in G major, BWV 1007 - Prélude"),
        QStringLiteral("Übung 3 – Tonleitern in Dur und Moll.flac"),
        QStringLiteral("Blues in F (Backing Track 90 bpm).mp3"),
        QStringLiteral("Étude Op. 10 No. 3 – langsam.ogg"),
        QStringLiteral("Scale warm-up.wav"),
    };
    TrackList tracks;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(titles.at(i % titles.size()));
        tracks.append(makeTrackItem(slot, QStringLiteral("/music/") + name, name, QStringLiteral("fs:1:") + name));
    }
    const QString folder = QStringLiteral("/home/anna/Musik/Üben/Gitarre/Repertoire 2026/Sammlung %1").arg(slot);
    return SlotState::make(SlotSource::make(slot, SlotMode::directory, folder, folder, {}), tracks, selected);
}

SlotPanelCallbacks allCallbacks()
{
    return {[] {}, [] {}, [] {}, [](int) {}, [] {}};
}

// A stand-in for the player's controls card, to see the widgets together.
QWidget* controlsCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    setSurfaceRole(card, SurfaceRole::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* title = new ElidedLabel(QStringLiteral("042 Blues in F (Backing Track 90 bpm).mp3"), card);
    setTextRole(title, TextRole::titleMedium);
    column->addWidget(title);
    column->addSpacing(12);
    auto* bar = new ABSeekBar(card);
    bar->setDuration(183'400ms);
    bar->setPosition(71'200ms);
    bar->setLoop(TrackLoop::make(42.5, 96.3, true));
    column->addWidget(bar);
    column->addSpacing(8);
    auto* times = new QHBoxLayout;
    times->setSpacing(16);
    times->addWidget(new QLabel(QStringLiteral("01:11 / 03:03"), card));
    times->addWidget(new QLabel(QStringLiteral("Stopuhr: 12:48"), card));
    times->addStretch(1);
    column->addLayout(times);
    column->addSpacing(12);

    auto* transport = new QWidget(card);
    auto* flow = new FlowLayout(12, 12, transport);
    auto* play = new QPushButton(QStringLiteral("Play"), transport);
    setButtonRole(play, ButtonRole::filled);
    flow->addWidget(play);
    flow->addWidget(new QPushButton(QStringLiteral("Pause"), transport));
    flow->addWidget(new QPushButton(QStringLiteral("Stop"), transport));
    auto* volume = new QWidget(transport);
    volume->setFixedWidth(220);
    auto* volumeRow = new QHBoxLayout(volume);
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->addWidget(new QLabel(QStringLiteral("Lautstärke"), volume));
    auto* slider = new QSlider(Qt::Horizontal, volume);
    slider->setValue(70);
    volumeRow->addWidget(slider, 1);
    flow->addWidget(volume);
    column->addWidget(transport);

    column->addSpacing(12);
    auto* divider = new QFrame(card);
    setSurfaceRole(divider, SurfaceRole::divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(12);

    auto* loopOn = new QCheckBox(QStringLiteral("A/B Loop aktiv"), card);
    loopOn->setChecked(true);
    column->addWidget(loopOn);
    column->addWidget(new QCheckBox(QStringLiteral("Play ab A auch nach Track-Wechsel"), card));
    auto* fields = new QWidget(card);
    auto* fieldFlow = new FlowLayout(12, 12, fields);
    for (const auto& [placeholder, text] : {std::pair{"A (Sekunden)", "42.5"}, std::pair{"B (Sekunden)", "96.3"}}) {
        auto* field = new QLineEdit(QString::fromUtf8(text), fields);
        field->setPlaceholderText(QString::fromUtf8(placeholder));
        field->setFixedWidth(130);
        fieldFlow->addWidget(field);
    }
    fieldFlow->addWidget(new QPushButton(QStringLiteral("Set A = current"), fields));
    fieldFlow->addWidget(new QPushButton(QStringLiteral("Set B = current"), fields));
    column->addWidget(fields);

    return card;
}

void renderShell()
{
    TessiloApp app;
    save(app, QStringLiteral("shell_home"));

    app.openTools();
    app.resize(900, 600);
    auto* tools = qobject_cast<ToolsPage*>(app.currentPage());
    tools->tabBar()->setCurrentIndex(1);
    save(app, QStringLiteral("tools_csv"));
    tools->tabBar()->setCurrentIndex(2);
    save(app, QStringLiteral("tools_dravik"));

    tools->tabBar()->setCurrentIndex(0);
    tools->replaceBox()->setChecked(true);
    app.activateWindow();
    QApplication::setActiveWindow(&app);
    // Keyboard focus on the import button: three Tabs on from the export button.
    tools->tabContent()->widget(0)->findChild<QPushButton*>()->setFocus();
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    save(app, QStringLiteral("tools_loop_db"));
}

void renderSlotPanels()
{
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
    second->setSlotState(SlotState::make(SlotSource::make(2, SlotMode::files, QStringLiteral("3 Dateien"), std::nullopt, {}),
                                         folderSlot(2, 3, std::nullopt)->tracks, 0));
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

void renderControls()
{
    for (const auto& [width, name] : {std::pair{1248, "controls_wide"}, std::pair{560, "controls_narrow"}}) {
        QWidget page;
        page.resize(width, 480);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto* banner = new MessageBanner(&page);
        banner->setText(QStringLiteral("Fehler beim Laden des Tracks: Die Datei ist nicht lesbar."));
        column->addWidget(banner);
        page.show();
        column->addWidget(controlsCard(&page));
        column->addStretch(1);
        column->activate();
        if (!QTest::qWaitForWindowExposed(&page))
            std::fprintf(stderr, "the page was never shown\n");
        auto* bar = page.findChild<ABSeekBar*>();
        QTest::mouseMove(bar->markerB(), QPoint(10, 20));
        save(page, QString::fromUtf8(name));
    }
}

void renderMenu()
{
    TessiloApp app;
    app.show();
    app.menu()->popup(app.mapToGlobal(QPoint(1200, 56)));
    QCoreApplication::processEvents();
    if (!app.menu()->grab().save(output.filePath(QStringLiteral("menu.png"))))
        std::fprintf(stderr, "could not write menu.png\n");
    app.menu()->hide();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots <output folder>\n");
        return 2;
    }
    output = QDir(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral(".")))
        return 1;
    applyTheme(application);
    renderShell();
    renderSlotPanels();
    renderControls();
    renderMenu();
    return 0;
}
