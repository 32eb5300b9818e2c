/*
 * Builds the player screen and keeps it in step with the one controller, which it creates and
 * owns. Input goes from the widgets through callbacks to the controller; results come back through
 * its changed signal and its value listeners to the _show methods, which write them into the
 * widgets. Several handlers also call a _show method themselves, so that a request without effect
 * does not leave a widget showing something the controller does not hold. The constructor must
 * build the widgets and sight_ before it attaches the listeners and redraws for the first time.
 * The controller's initialize call waits until the page has been painted once.
 */
#include "ui/pages/player_page.h"

#include "platform/audio/audio_component.h"
#include "platform/cache_folder.h"
#include "services/android_file_permission_service.h"
#include "services/audio_player_service.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/library_service.h"
#include "services/loop_db_service.h"
#include "services/practice_log_service.h"
#include "services/sections_service.h"
#include "services/waveform/waveform_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/alert_dialogs.h"
#include "ui/pages/loop_point_field.h"
#include "ui/pages/practice_log_page.h"
#include "ui/pages/slot_area.h"
#include "ui/pages/tools_page.h"
#include "ui/shortcuts/shortcut_dispatcher.h"
#include "ui/shortcuts/shortcut_table.h"
#include "ui/tessilo_app.h"
#include "ui/theme.h"
#include "ui/widgets/ab_seek_bar.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/column_pair.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/loop_magnifier.h"
#include "ui/widgets/message_banner.h"
#include "ui/widgets/playback_state_icon.h"
#include "ui/widgets/practice_panel.h"
#include "ui/widgets/sections_panel.h"
#include "ui/widgets/slot_panel.h"
#include "ui/widgets/steady_label.h"
#include "ui/widgets/tempo_row.h"
#include "ui/widgets/waveform_strip.h"
#include "ui/widgets/window_sight.h"
#include "utils/guard.h"
#include "utils/time_utils.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

using std::chrono::microseconds;

// Also the room the scroll bar is taken from, see _keepScrollBarInsideTheInset.
constexpr int kPageInset = 16;
constexpr int kCardInset = 16;
constexpr int kSectionGap = 12;
constexpr int kSeekBarGap = 8;
constexpr int kTimeGap = 16;
constexpr int kRowSpacing = 12;
// Split around a line one pixel high: 11 above, 1 for the line and 12 below make 24.
constexpr int kDividerHeight = 24;
constexpr int kVolumeGroupWidth = 220;
constexpr int kVolumeLabelGap = 8;
constexpr int kStateIconGap = 8;
// The sections and the practice tools share a row where each gets this much.
constexpr int kPracticeColumnMinWidth = 520;
constexpr int kPracticeColumnGap = 32;
// Marks the transport button of the present playback state (see the theme).
const char* const kTransportActive = "transportActive";
// The slider is continuous; a thousand steps are finer than a pixel of it.
constexpr int kVolumeSteps = 1000;
// Values of field A at or below this mean the very start.
constexpr double kStartThreshold = 0.05;

// The composition root: every service and the one controller, in this order. The
// storage is the process's one instance; everything else belongs to the controller.
std::unique_ptr<PlayerController> composeController(StorageService& storage, Dialogs& dialogs,
                                                    const AudioComponentFactory& createAudioComponent)
{
    // The services are built as locals first and then moved into the controller together. The
    // storage and the dialogs are passed on by reference and are not owned here.
    auto libraryService = std::make_unique<LibraryService>(AndroidFilePermissionService{}, dialogs);
    // The factory is called once, so the page plays through a single audio component.
    auto audioService = std::make_unique<AudioPlayerService>(createAudioComponent());
    auto loopDbService = std::make_unique<LoopDbService>(storage, AndroidFilePermissionService{}, dialogs);
    auto csvConverterService = std::make_unique<CsvConverterService>(AndroidFilePermissionService{}, dialogs);
    auto dravikDbConverterService =
        std::make_unique<DravikDbConverterService>(AndroidFilePermissionService{}, dialogs);
    auto practiceLogService = std::make_unique<PracticeLogService>(storage, dialogs);
    auto waveformService = std::make_unique<WaveformService>(waveformCacheFolder());
    auto sectionsService = std::make_unique<SectionsService>(storage);
    return std::make_unique<PlayerController>(std::move(audioService), std::move(csvConverterService),
                                              std::move(libraryService), std::move(loopDbService),
                                              std::move(dravikDbConverterService), storage,
                                              std::move(practiceLogService), std::move(waveformService),
                                              std::move(sectionsService));
}

// A typed number: "," counts as the decimal point; only finite numbers count, because
// NaN or infinity stored as a loop point would make every later export fail.
std::optional<double> parseSeconds(QString text)
{
    // The text is taken by value because it is edited here. "12,5" becomes 12.5, while "1.234,5"
    // turns into "1.234.5", which does not parse and gives no value; neither does an empty text.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A tap on the groove moves the handle there at once, as on a touch slider, and the
// drag goes on from there.
class VolumeSlider : public QSlider {
public:
    explicit VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            // A press on the handle itself must not move it, otherwise the value would jump as
            // soon as the user grabs the handle off its centre.
            if (!handle.contains(event->position().toPoint())) {
                const QRect groove =
                    style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
                // Half the handle's width is taken off so that the handle ends up centred under
                // the pointer, and the usable travel is the groove less one handle. With a groove
                // of 200 pixels starting at 0 and a handle of 20, a press at 100 gives 90 of 180,
                // which is the value 500 of 1000. Positions beyond either end give the minimum or
                // the maximum.
                const int x = event->position().toPoint().x() - groove.x() - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, groove.width() - handle.width()));
            }
        }
        // Called after the move, so that the base class finds the handle under the pointer and
        // starts an ordinary drag.
        QSlider::mousePressEvent(event);
    }
};

// A button of the page that starts one operation of the controller.
QPushButton* addButton(const QString& text, QLayout* row, PlayerController& controller,
                       void (PlayerController::*operation)())
{
    // The parent is taken from the layout, so the layout must already be installed on its widget
    // when this is called.
    auto* button = new QPushButton(text, row->parentWidget());
    row->addWidget(button);
    // The controller is captured by reference and must outlive the button; the page's destructor
    // sees to that by deleting its widgets first.
    QObject::connect(button, &QPushButton::clicked, button,
                     [&controller, operation] { guarded([&] { (controller.*operation)(); }); });
    return button;
}

}  // namespace

// The two loop fields are created here, with the page as their first parent, because
// buildLoopSection moves them into the loop section while the body is being built. The controller
// is composed in the initializer list as well, since the builders connect their buttons directly
// to it.
PlayerPage::PlayerPage(StorageService& storage, Dialogs& dialogs, AlertDialogs& alerts,
                       const AudioComponentFactory& createAudioComponent, QWidget* parent)
    : QWidget(parent), _alerts(alerts),
      fieldA_(new LoopPointField(QStringLiteral("A (Sekunden)"), QStringLiteral("0.0"), this)),
      fieldB_(new LoopPointField(QStringLiteral("B (Sekunden)"), QStringLiteral("-1"), this)),
      _controller(composeController(storage, dialogs, createAudioComponent))
{
    // The loop fields have a listener of their own and are not part of redraw. A redraw for some
    // other reason therefore leaves a half-typed number in place.
    _syncLoopFieldsListener = _controller->loop.addListener([this] { _syncLoopFields(); });

    // The page holds the keyboard focus at the start, so that no field shows a caret as
    // if it were being edited, and takes it back on a click beside the controls.
    setFocusPolicy(Qt::ClickFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    column->addWidget(buildBody(), 1);
    // Needs slotArea_, which buildBody creates.
    wireSlotPanels();
    // Must exist before the listeners are attached and before redraw, because _showPosition and
    // _showStopwatch ask it whether the page can be seen. Its callback paints both lines, which
    // catches up on the reports skipped in the meantime.
    sight_ = new WindowSight(*this, [this] {
        _paintPosition();
        _paintStopwatch();
    });
    listenToTheController();
    new ShortcutDispatcher(*this, playerShortcuts());
    // Comes last: it writes to widgets from every builder above and gives them their first
    // contents.
    redraw();
}

// Takes the page apart while the controller still exists. Members are destroyed after this body
// has run, and QWidget would delete the remaining children later still, when their callbacks would
// point to a controller that is already gone.
PlayerPage::~PlayerPage()
{
    _controller->loop.removeListener(_syncLoopFieldsListener);
    _controller->dispose();
    // The fields sit inside the loop section by now. Deleting a widget detaches it from its
    // parent, so the sweep below does not delete them a second time.
    delete fieldA_;
    delete fieldB_;
    // Nothing that could still reach the controller outlives it.
    scroll_->viewport()->removeEventFilter(this);
    // Limited to direct children, because each of them deletes its own descendants. A recursive
    // list would hold pointers to widgets already deleted along with their parents.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// ---- building -------------------------------------------------------------------

QWidget* PlayerPage::buildAppBar()
{
    auto* bar = new AppBar(QStringLiteral("orvanta"), this);
    auto* menuButton = new QToolButton(bar);
    menuButton->setIcon(moreVertIcon(appColors().onSurfaceVariant));
    menuButton->setIconSize(QSize(24, 24));
    menuButton->setAccessibleName(QStringLiteral("Show menu"));
    menu_ = new QMenu(menuButton);
    QAction* tools = menu_->addAction(QStringLiteral("Tools"));
    tools->setData(QStringLiteral("tools"));
    connect(tools, &QAction::triggered, this, [this] { guarded([this] { openTools(); }); });
    showWaveform_ = menu_->addAction(QStringLiteral("Wellenform anzeigen"));
    showWaveform_->setData(QStringLiteral("waveform"));
    showWaveform_->setCheckable(true);
    // The entry shows the controller's choice, also when the call did not change it.
    connect(showWaveform_, &QAction::triggered, this, [this](bool checked) {
        guarded([&] { _controller->setShowWaveform(checked); });
        // A checkable action flips its own mark before triggered is sent, so the mark has to be
        // set again from the controller's value.
        _showWaveform();
    });
    QAction* practiceLog = menu_->addAction(QStringLiteral("Übungsprotokoll"));
    practiceLog->setData(QStringLiteral("practiceLog"));
    connect(practiceLog, &QAction::triggered, this, [this] { guarded([this] { openPracticeLog(); }); });
    // The menu opens below the button with their right edges in line, so that it stays
    // inside the window.
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        guarded([&] {
            // The size hint depends on the style, which a menu that was not shown yet may not have
            // received.
            menu_->ensurePolished();
            // With a button 40 wide and a menu 200 wide, x is -160, so the menu ends at the
            // button's right edge.
            const QPoint belowRightEdge(menuButton->width() - menu_->sizeHint().width(), menuButton->height());
            menu_->popup(menuButton->mapToGlobal(belowRightEdge));
        });
    });
    bar->addAction(menuButton);
    return bar;
}

QWidget* PlayerPage::buildBody()
{
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so rows wrap instead of scrolling sideways; the
    // horizontal bar is switched off to match.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport changes its width when the scroll bar comes or goes, and eventFilter uses that
    // to correct the right margin.
    scroll_->viewport()->installEventFilter(this);

    body_ = new QWidget(scroll_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(kPageInset, kPageInset, kPageInset, kPageInset);
    column->setSpacing(0);

    // The gap below the banner is a margin of this box and not spacing in the column, so hiding
    // the box removes the gap too.
    bannerBox_ = new QWidget(body_);
    auto* bannerColumn = new QVBoxLayout(bannerBox_);
    bannerColumn->setContentsMargins(0, 0, 0, kSectionGap);
    banner_ = new MessageBanner(bannerBox_);
    banner_->setOnConfirm([this] {
        // The controller sends no notification for this; the page redraws itself.
        _controller->errorMessage.reset();
        redraw();
    });
    bannerColumn->addWidget(banner_);
    column->addWidget(bannerBox_);

    column->addWidget(buildControlsCard(body_));
    column->addSpacing(kSectionGap);
    slotArea_ = new SlotArea(body_);
    column->addWidget(slotArea_);
    // Takes the spare height, so that the card and the slots stay at the top of a tall window.
    column->addStretch(1);

    scroll_->setWidget(body_);
    return scroll_;
}

QWidget* PlayerPage::buildControlsCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    setSurfaceRole(card, SurfaceRole::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kStateIconGap);
    stateIcon_ = new PlaybackStateIcon(card);
    title_ = new ElidedLabel(QString(), card);
    setTextRole(title_, TextRole::titleMedium);
    titleRow->addWidget(stateIcon_);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    column->addSpacing(kSectionGap);

    waveformStrip_ = new WaveformStrip(card);
    // The strip does not need to move its own marker for good: the new position comes back through
    // the position listener. The seek bar and the magnifier are wired in the same way.
    waveformStrip_->setOnSeek([this](microseconds position) { _controller->seek(position); });
    column->addWidget(waveformStrip_);

    seekBar_ = new ABSeekBar(card);
    seekBar_->setOnSeek([this](microseconds position) { _controller->seek(position); });
    seekBar_->setOnLoopChanged(
        [this](std::optional<double> a, std::optional<double> b) { _controller->updateLoop(a, b); });
    column->addWidget(seekBar_);
    column->addSpacing(kSeekBarGap);

    auto* times = new QHBoxLayout;
    times->setSpacing(kTimeGap);
    time_ = new SteadyLabel(card);
    stopwatch_ = new SteadyLabel(card);
    times->addWidget(time_);
    times->addWidget(stopwatch_);
    times->addStretch(1);
    column->addLayout(times);
    column->addSpacing(kSectionGap);

    column->addWidget(buildTransportRow(card));
    column->addSpacing(kRowSpacing);
    column->addWidget(buildTempoRow(card));

    // A divider is a hairline in the middle of its height.
    column->addSpacing(kDividerHeight / 2 - 1);
    auto* divider = new QFrame(card);
    setSurfaceRole(divider, SurfaceRole::divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(kDividerHeight / 2);

    column->addWidget(buildLoopSection(card));
    return card;
}

QWidget* PlayerPage::buildTransportRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    // The layout wraps, so in a narrow window the volume group moves below the buttons as one
    // piece; its fixed width keeps label and slider together.
    auto* flow = new FlowLayout(kRowSpacing, kRowSpacing, row);
    play_ = addButton(QStringLiteral("Play"), flow, *_controller, &PlayerController::play);
    setButtonRole(play_, ButtonRole::filled);
    pause_ = addButton(QStringLiteral("Pause"), flow, *_controller, &PlayerController::pause);
    stop_ = addButton(QStringLiteral("Stop"), flow, *_controller, &PlayerController::stop);

    auto* volumeGroup = new QWidget(row);
    volumeGroup->setFixedWidth(kVolumeGroupWidth);
    auto* volumeRow = new QHBoxLayout(volumeGroup);
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->setSpacing(kVolumeLabelGap);
    volumeRow->addWidget(new QLabel(QStringLiteral("Lautstärke"), volumeGroup));
    volume_ = new VolumeSlider(volumeGroup);
    volume_->setRange(0, kVolumeSteps);
    volume_->setAccessibleName(QStringLiteral("Lautstärke"));
    volumeRow->addWidget(volume_, 1);
    // Every change, while dragging or tapping, goes to the controller; the page's own
    // updates of the slider are made with its signals blocked.
    connect(volume_, &QSlider::valueChanged, this,
            guard([this](int value) { _controller->setVolume(static_cast<double>(value) / kVolumeSteps); }));
    flow->addWidget(volumeGroup);
    return row;
}

QWidget* PlayerPage::buildTempoRow(QWidget* parent)
{
    tempoRow_ = new TempoRow(parent);
    // After every request the row shows the controller's setting again, also when the
    // request changed nothing (a cent beyond +12 semitones).
    tempoRow_->setHandlers({
        [this](double speed) {
            _controller->setSpeed(speed);
            _showTempo();
        },
        [this](int percent) {
            _controller->changeTempoBy(percent);
            _showTempo();
        },
        [this](double semitones) {
            _controller->setPitch(semitones);
            _showTempo();
        },
    });
    return tempoRow_;
}

QWidget* PlayerPage::buildLoopSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    loopEnabled_ = new QCheckBox(QStringLiteral("A/B Loop aktiv"), section);
    playFromA_ = new QCheckBox(QStringLiteral("Play ab A auch nach Track-Wechsel"), section);
    // A box shows the controller's value, also when the call did not change it.
    connect(loopEnabled_, &QCheckBox::clicked, this, [this](bool checked) {
        guarded([&] { _controller->updateLoop(std::nullopt, std::nullopt, checked); });
        _showLoop();
    });
    connect(playFromA_, &QCheckBox::clicked, this, [this](bool checked) {
        guarded([&] { _controller->setPlayFromAAfterTrackChange(checked); });
        _showPlayFromA();
    });
    column->addWidget(loopEnabled_, 0, Qt::AlignLeft);
    column->addWidget(playFromA_, 0, Qt::AlignLeft);

    auto* fields = new QWidget(section);
    auto* flow = new FlowLayout(kRowSpacing, kRowSpacing, fields);
    // Moves the fields from the page, their first parent, into the loop section. The members stay
    // valid, as the widgets themselves are the same.
    fieldA_->setParent(fields);
    fieldB_->setParent(fields);
    // Hints for on-screen keyboards only; nothing typed is filtered.
    fieldA_->edit()->setInputMethodHints(Qt::ImhPreferNumbers);
    // B takes the negative number that stands for the end of the track, so its keyboard needs a
    // minus sign as well as digits.
    fieldB_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Typed text reaches the controller through these two submit handlers; until Return or Enter
    // is pressed the loop is not changed by typing.
    fieldA_->setOnSubmit([this](const QString& text) { _commitA(text); });
    fieldB_->setOnSubmit([this](const QString& text) { _commitB(text); });
    flow->addWidget(fieldA_);
    flow->addWidget(fieldB_);
    setA_ = addButton(QStringLiteral("Set A = current"), flow, *_controller, &PlayerController::setLoopPointAFromCurrent);
    setB_ = addButton(QStringLiteral("Set B = current"), flow, *_controller, &PlayerController::setLoopPointBFromCurrent);
    column->addWidget(fields);

    // Directly below the fields, in the section's column: later rows go below it.
    loopMagnifier_ = new LoopMagnifier(section);
    loopMagnifier_->setOnLoopChanged(
        [this](std::optional<double> a, std::optional<double> b) { _controller->updateLoop(a, b); });
    loopMagnifier_->setOnSeek([this](microseconds position) { _controller->seek(position); });
    // The magnifier asks for peaks of a range of the track and passes along the callback that
    // takes them. The callback is moved on to the controller, so the page keeps no part in the
    // answer.
    loopMagnifier_->setPeakSource([this](double from, double to, int columns, LoopMagnifier::PeaksAnswer answer) {
        _controller->requestPeaks(from, to, columns, std::move(answer));
    });
    column->addWidget(loopMagnifier_);
    // C++ does not fix the order in which the two builders run here, so neither may rely on a
    // widget made by the other.
    column->addWidget(new ColumnPair(buildSectionsPanel(section), buildPracticePanel(section),
                                     kPracticeColumnMinWidth, kPracticeColumnGap, section));
    return section;
}

QWidget* PlayerPage::buildSectionsPanel(QWidget* parent)
{
    sectionsPanel_ = new SectionsPanel(parent);
    // Matched by position: save, pick, rename, delete. Three of them take a single name, so keep
    // the order in step with the panel. The result of a rename goes back to the panel.
    sectionsPanel_->setHandlers({
        [this](const QString& name) { _controller->saveSection(name); },
        [this](const QString& name) { _controller->pickSection(name); },
        [this](const QString& name, const QString& newName) { return _controller->renameSection(name, newName); },
        [this](const QString& name) { _controller->deleteSection(name); },
    });
    return sectionsPanel_;
}

QWidget* PlayerPage::buildPracticePanel(QWidget* parent)
{
    practicePanel_ = new PracticePanel(parent);
    // The panel shows the controller's settings again, also when the call changed nothing.
    practicePanel_->setOnSettings([this](const PracticeSettings& settings) {
        _controller->setPracticeSettings(settings);
        _showPractice();
    });
    return practicePanel_;
}

void PlayerPage::wireSlotPanels()
{
    // Slots are numbered from 1, and each callback captures its number by value, as the loop
    // variable is gone by the time it is called.
    for (int slot = 1; slot <= 3; ++slot) {
        SlotPanelCallbacks callbacks;
        callbacks.onPickDirectory = [this, slot] { _controller->pickDirectory(slot); };
        callbacks.onPickFiles = [this, slot] { _controller->pickFiles(slot); };
        callbacks.onReload = [this, slot] { _controller->reloadSlot(slot); };
        // The panel knows only the row; the slot is added here, as the second argument.
        callbacks.onSelectTrack = [this, slot](int row) { _controller->selectTrack(row, slot); };
        callbacks.onActivate = [this, slot] { _controller->activateSelectedTrack(slot); };
        callbacks.onHighlightTrack = [this, slot](int row) { _controller->highlightTrack(row, slot); };
        // Unlike its neighbours this one takes no slot: it asks the controller about the paths
        // alone and hands the answer back to the panel, without filling anything.
        callbacks.onJudgeDrop = [this](const QStringList& paths) { return _controller->refusalOfPaths(paths); };
        callbacks.onDrop = [this, slot](const QStringList& paths) { _controller->fillSlotFromPaths(slot, paths); };
        slotArea_->panel(slot)->setCallbacks(std::move(callbacks));
    }
}

// Sets up the two routes back from the controller: changed redraws the whole page, while a value
// listener updates just the widgets that show that value. This keeps frequent reports such as the
// position from touching everything else. The playback state has no listener here, so its icon and
// buttons follow through changed and _showTrack.
void PlayerPage::listenToTheController()
{
    PlayerController& controller = *_controller;
    connect(&controller, &PlayerController::changed, this, guard([this] { redraw(); }));
    controller.position.addListener([this] { _showPosition(); });
    controller.duration.addListener([this] { _showPosition(); });
    controller.stopwatchElapsed.addListener([this] { _showStopwatch(); });
    controller.volume.addListener([this] { _showVolume(); });
    controller.tempo.addListener([this] { _showTempo(); });
    controller.loop.addListener([this] { _showLoop(); });
    controller.playFromAAfterTrackChange.addListener([this] { _showPlayFromA(); });
    controller.waveform.addListener([this] { _showWaveform(); });
    controller.showWaveform.addListener([this] { _showWaveform(); });
    controller.sections.addListener([this] { _showSections(); });
    // Settings and progress share one method, which ends by refreshing the tempo row too, because
    // the trainer's speed is part of the progress.
    controller.practiceSettings.addListener([this] { _showPractice(); });
    controller.practiceProgress.addListener([this] { _showPractice(); });
    // Goes straight to the panel; the full practice update would also redo the settings, the
    // progress and the tempo row.
    controller.passGap.addListener([this] { practicePanel_->setGap(_controller->passGap.value()); });
}

// ---- redrawing -----------------------------------------------------------------

void PlayerPage::redraw()
{
    // The order is not critical, as every step reads the controller afresh. The signal goes out at
    // the end, when the widgets have been brought up to date.
    _showBanner();
    _showTrack();
    _showPosition();
    _showStopwatch();
    _showVolume();
    _showTempo();
    _showLoop();
    _showPlayFromA();
    _showSlots();
    _showWaveform();
    _showSections();
    _showPractice();
    emit redrawn();
}

void PlayerPage::_showBanner()
{
    // With no message the old text stays in the banner, which does no harm because its box is
    // hidden.
    const std::optional<QString>& message = _controller->errorMessage;
    if (message)
        banner_->setText(*message);
    bannerBox_->setVisible(message.has_value());
}

void PlayerPage::_showTrack()
{
    const TrackItemPtr& track = _controller->currentTrack();
    title_->setText(track ? track->name : QStringLiteral("Kein Track geladen"));
    for (QPushButton* transport : {play_, pause_, stop_})
        transport->setEnabled(track != nullptr);
    _showPlaybackState();
}

void PlayerPage::_showPlaybackState()
{
    const bool hasTrack = _controller->currentTrack() != nullptr;
    const AudioPlaybackState state = _controller->playbackState.value();
    // Without a track the icon gets no state at all, instead of showing "stopped" for something
    // that is not loaded.
    stateIcon_->showState(hasTrack ? std::optional(state) : std::nullopt);
    const std::pair<QPushButton*, AudioPlaybackState> buttons[] = {
        {play_, AudioPlaybackState::playing}, {pause_, AudioPlaybackState::paused}, {stop_, AudioPlaybackState::stopped}};
    for (const auto& [button, shownState] : buttons) {
        const bool active = hasTrack && state == shownState;
        // Skips buttons whose mark already fits, since a fresh polish is costly for something
        // called on every redraw. A property that was not set yet reads as false, so inactive
        // buttons need no work the first time.
        if (button->property(kTransportActive).toBool() == active)
            continue;
        button->setProperty(kTransportActive, active);
        // A property read by the style sheet takes effect with a fresh polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// Position reports come once per display frame: while nobody can see the page they
// paint nothing, and it catches up when it is seen again.
void PlayerPage::_showPosition()
{
    if (sight_->seen())
        _paintPosition();
}

void PlayerPage::_paintPosition()
{
    // Writes the position and the length to the three widgets that draw them and then updates the
    // text line. Called directly by sight_ and otherwise through _showPosition, which checks first
    // whether the page can be seen.
    const microseconds position = _controller->position.value();
    const std::optional<microseconds>& duration = _controller->duration.value();
    seekBar_->setDuration(duration);
    seekBar_->setPosition(position);
    waveformStrip_->setDuration(duration);
    waveformStrip_->setPosition(position);
    loopMagnifier_->setDuration(duration);
    loopMagnifier_->setPosition(position);
    // The line shows whole seconds: most reports leave its text as it is.
    const microseconds length = duration.value_or(microseconds{0});
    const std::pair shownSeconds{std::chrono::duration_cast<std::chrono::seconds>(position),
                                 std::chrono::duration_cast<std::chrono::seconds>(length)};
    // Both times are cut to whole seconds before the comparison: 61.20 s and 61.95 s of the same
    // track give the same pair and return here, and 62.00 s sets a new text.
    if (shownSeconds == timeLineSeconds_)
        return;
    timeLineSeconds_ = shownSeconds;
    time_->setSteadyText(formatDuration(position) + QStringLiteral(" / ") + formatDuration(length));
}

void PlayerPage::_showStopwatch()
{
    if (sight_->seen())
        _paintStopwatch();
}

void PlayerPage::_paintStopwatch()
{
    const microseconds elapsed = _controller->stopwatchElapsed.value();
    const auto shownSeconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    // The same saving as in the time line: the text is set again only when the whole second
    // differs from the one shown.
    if (shownSeconds == stopwatchSeconds_)
        return;
    stopwatchSeconds_ = shownSeconds;
    stopwatch_->setSteadyText(QStringLiteral("Stopuhr: ") + formatDuration(elapsed));
}

void PlayerPage::_showVolume()
{
    // Without the block, setting the slider would send the rounded value back as a request. A
    // volume of 0.3337 is shown as step 334 and would then be changed to 0.334 just by being
    // displayed.
    const QSignalBlocker quiet(volume_);
    volume_->setValue(static_cast<int>(std::lround(_controller->volume.value() * kVolumeSteps)));
}

// While the trainer runs, the row shows the speed it plays at.
void PlayerPage::_showTempo()
{
    // A copy, so that putting in the trainer's speed changes what is shown and not the
    // controller's setting. With a tempo of 1.0 and a trainer at 0.8 the row shows 0.8 and its
    // speed is locked; once the trainer reports no speed, 1.0 is back. The pitch comes from the
    // setting in both cases.
    TempoSetting shown = _controller->tempo.value();
    const std::optional<double> trainerSpeed = _controller->practiceProgress.value().trainerSpeed;
    if (trainerSpeed)
        shown.speed = *trainerSpeed;
    tempoRow_->setTempo(shown);
    tempoRow_->setSpeedLocked(trainerSpeed.has_value());
    tempoRow_->setEnabled(_controller->currentTrack() != nullptr);
}

void PlayerPage::_showLoop()
{
    // The loop is dereferenced below without a test, so the controller must hold a loop object
    // even when no track is loaded.
    const TrackLoopPtr& loop = _controller->loop.value();
    seekBar_->setLoop(loop);
    waveformStrip_->setLoop(loop);
    loopMagnifier_->setLoop(loop);
    sectionsPanel_->setLoop(loop);
    const bool hasTrack = _controller->currentTrack() != nullptr;
    loopEnabled_->setChecked(loop->enabled);
    // playFromA_ is not in this list and stays usable without a track, since it is a choice about
    // later track changes.
    for (QWidget* control : std::initializer_list<QWidget*>{loopEnabled_, setA_, setB_})
        control->setEnabled(hasTrack);
}

void PlayerPage::_showPlayFromA()
{
    playFromA_->setChecked(_controller->playFromAAfterTrackChange.value());
}

void PlayerPage::_showSlots()
{
    for (const auto& [slot, state] : _controller->slotStates())
        slotArea_->panel(slot)->setSlotState(state);
}

void PlayerPage::_showWaveform()
{
    const PeakSpanPtr& overview = _controller->waveform.value();
    waveformStrip_->setOverview(overview);
    // The magnifier gets the overview whether or not the strip is shown; the menu entry hides the
    // strip alone.
    loopMagnifier_->setOverview(overview);
    const bool shown = _controller->showWaveform.value();
    waveformStrip_->setVisible(shown);
    // setChecked does not send triggered, so this cannot start the menu handler again.
    showWaveform_->setChecked(shown);
}

void PlayerPage::_showSections()
{
    sectionsPanel_->setSections(_controller->sections.value());
    sectionsPanel_->setEnabled(_controller->currentTrack() != nullptr);
}

void PlayerPage::_showPractice()
{
    practicePanel_->setSettings(_controller->practiceSettings.value());
    practicePanel_->setProgress(_controller->practiceProgress.value());
    practicePanel_->setGap(_controller->passGap.value());
    practicePanel_->setEnabled(_controller->currentTrack() != nullptr);
    // The tempo row depends on the trainer's speed, so it has to follow each change of the
    // progress.
    _showTempo();
}

// ---- the loop fields ------------------------------------------------------------

void PlayerPage::_commitA(const QString& text)
{
    // Values up to the threshold snap to the start: 0.03 and -5 both become 0.0, while 0.06 is
    // kept. Text that is not a number changes nothing and stays in the field.
    if (const std::optional<double> seconds = parseSeconds(text))
        _controller->updateLoop(*seconds <= kStartThreshold ? 0.0 : *seconds);
}

void PlayerPage::_commitB(const QString& text)
{
    // A negative B means the end of the track.
    if (const std::optional<double> seconds = parseSeconds(text))
        _controller->updateLoop(std::nullopt, *seconds);
}

void PlayerPage::_syncLoopFields()
{
    // Runs for each change of the loop, wherever it came from: a field, the seek bar, the
    // magnifier, a button or a section.
    const TrackLoop& loop = *_controller->loop.value();
    fieldA_->setTextIfDifferent(LoopPointField::secondsText(loop.a));
    // Every negative B is shown as -1, so -3 reads the same as the usual mark for the end of the
    // track. NaN fails the comparison with 0 and is tested separately, because it would otherwise
    // pass for that mark.
    fieldB_->setTextIfDifferent(loop.b >= 0 || std::isnan(loop.b) ? LoopPointField::secondsText(loop.b)
                                                                   : QStringLiteral("-1"));
}

// ---- the shell ------------------------------------------------------------------

void PlayerPage::openTools()
{
    TessiloApp* shell = TessiloApp::of(this);
    // Without a shell around the page there is nowhere to push to, and the request is dropped.
    if (shell == nullptr)
        return;
    // The tools work on this page's controller, so what they do there has to show here; the
    // callback given to pushPage redraws the page for that.
    auto* tools = new ToolsPage(*_controller, _alerts);
    connect(tools, &ToolsPage::backRequested, shell, &TessiloApp::popPage);
    // The callback is stored by the shell and may run after this page is gone. The QPointer is
    // null by then, where a plain this would dangle.
    shell->pushPage(tools, [page = QPointer<PlayerPage>(this)] {
        if (page)
            page->redraw();
    });
}

void PlayerPage::openPracticeLog()
{
    TessiloApp* shell = TessiloApp::of(this);
    if (shell == nullptr)
        return;
    PracticeLogPage* log = nullptr;
    // The page is created before anything is pushed, so when its constructor throws, the user gets
    // an alert and the shell stays on the player.
    try {
        log = new PracticeLogPage(*_controller, _alerts);
    } catch (const std::exception& error) {
        _alerts.showAlert(QStringLiteral("Übungsprotokoll"), QStringLiteral("Das Übungsprotokoll konnte nicht gelesen werden: ") +
                                                                QString::fromUtf8(error.what()));
        return;
    }
    connect(log, &PracticeLogPage::backRequested, shell, &TessiloApp::popPage);
    shell->pushPage(log);
}

void PlayerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Until the first frame the page holds the focus (see the constructor).
    if (!_initializeStarted)
        setFocus();
}

void PlayerPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Painting happens again and again, but initialize must run once. The flag is set before the
    // call is queued, so a second paint before the queue is served does not add another.
    if (_initializeStarted)
        return;
    _initializeStarted = true;
    // Queued from the first frame, so that it shows three empty slots at once; they
    // fill in when the restoration announces its change.
    QMetaObject::invokeMethod(this, [this] { guarded([this] { _controller->initialize(); }); }, Qt::QueuedConnection);
}

bool PlayerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        _keepScrollBarInsideTheInset();
    // The filter merely watches: the event goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

// The scroll bar takes its room from the right inset, so that the width the content
// measures stays the page's width less both insets, with or without the bar.
void PlayerPage::_keepScrollBarInsideTheInset()
{
    // The area has no frame, so the difference between the two widths is the scroll bar, or 0
    // while it is hidden.
    const int barWidth = scroll_->width() - scroll_->viewport()->width();
    // In a page 800 wide with a bar of 12 the right margin shrinks to 4, and the content gets 800
    // - 12 - 16 - 4 = 768, just as it does without a bar. The rows therefore do not wrap
    // differently when the bar appears, which could otherwise make it come and go. A bar wider
    // than the inset leaves a margin of 0.
    const int right = std::max(0, kPageInset - barWidth);
    QLayout* column = body_->layout();
    // Setting margins starts a new layout pass, so equal ones are not set again.
    if (column->contentsMargins().right() != right)
        column->setContentsMargins(kPageInset, kPageInset, right, kPageInset);
}

}  // namespace orvanta
