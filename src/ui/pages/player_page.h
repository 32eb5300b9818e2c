#pragma once

#include "ui/widgets/steady_label.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;

namespace orvanta {

class ABSeekBar;
class AlertDialogs;
class AudioComponent;
class Dialogs;
class ElidedLabel;
class LoopMagnifier;
class LoopPointField;
class MessageBanner;
class PlaybackStateIcon;
class PlayerController;
class PracticePanel;
class SectionsPanel;
class SlotArea;
class TempoRow;
class StorageService;
class WaveformStrip;
class WindowSight;

// Makes the player instance of the audio component (the engine in the program, a fake
// in tests).
using AudioComponentFactory = std::function<std::unique_ptr<AudioComponent>()>;

// The home page: a message banner while the controller holds an error, the controls
// card of the loaded track and the three slot panels, in a column that scrolls. It owns
// the one PlayerController, which it builds from what it is given when it is created,
// and every control on it is one call on that controller.
//
// Redrawing: the whole page follows the controller's change notification; single
// parts follow their own observable value, so that a position report touches only the
// seek bar and the time line.
class PlayerPage : public QWidget {
    Q_OBJECT

public:
    // The storage must be open. The dialogs and alerts serve the controller's services
    // and the tools page and must outlive the page.
    PlayerPage(StorageService& storage, Dialogs& dialogs, AlertDialogs& alerts,
               const AudioComponentFactory& createAudioComponent, QWidget* parent = nullptr);
    // Stops listening to the loop, disposes the controller, then releases the fields.
    ~PlayerPage() override;

    PlayerController& controller() const { return *_controller; }

    // Rebuilds every part from the controller's state.
    void redraw();
    // Pushes the tools page onto the shell; the page redraws once it is closed.
    void openTools();
    // Pushes the practice log onto the shell.
    void openPracticeLog();

    QMenu* menu() const { return menu_; }
    QAction* showWaveformAction() const { return showWaveform_; }
    MessageBanner* banner() const { return banner_; }
    ElidedLabel* titleLabel() const { return title_; }
    PlaybackStateIcon* stateIcon() const { return stateIcon_; }
    WaveformStrip* waveformStrip() const { return waveformStrip_; }
    ABSeekBar* seekBar() const { return seekBar_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* stopwatchLabel() const { return stopwatch_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    QSlider* volumeSlider() const { return volume_; }
    TempoRow* tempoRow() const { return tempoRow_; }
    QCheckBox* loopEnabledBox() const { return loopEnabled_; }
    QCheckBox* playFromABox() const { return playFromA_; }
    LoopPointField* fieldA() const { return fieldA_; }
    LoopPointField* fieldB() const { return fieldB_; }
    LoopMagnifier* loopMagnifier() const { return loopMagnifier_; }
    SectionsPanel* sectionsPanel() const { return sectionsPanel_; }
    PracticePanel* practicePanel() const { return practicePanel_; }
    QPushButton* setAButton() const { return setA_; }
    QPushButton* setBButton() const { return setB_; }
    SlotArea* slotArea() const { return slotArea_; }
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    // The whole page was rebuilt.
    void redrawn();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildBody();
    QWidget* buildControlsCard(QWidget* parent);
    QWidget* buildTransportRow(QWidget* parent);
    QWidget* buildTempoRow(QWidget* parent);
    QWidget* buildLoopSection(QWidget* parent);
    QWidget* buildSectionsPanel(QWidget* parent);
    QWidget* buildPracticePanel(QWidget* parent);
    void wireSlotPanels();
    void listenToTheController();

    void _showBanner();
    void _showTrack();
    void _showPlaybackState();
    void _showPosition();
    void _paintPosition();
    void _showStopwatch();
    void _paintStopwatch();
    void _showVolume();
    void _showTempo();
    void _showLoop();
    void _showPlayFromA();
    void _showSlots();
    void _showWaveform();
    void _showSections();
    void _showPractice();

    void _commitA(const QString& text);
    void _commitB(const QString& text);
    void _syncLoopFields();
    void _keepScrollBarInsideTheInset();

    AlertDialogs& _alerts;
    // The fields exist before the controller and keep their texts until the first
    // change of the loop.
    LoopPointField* fieldA_;
    LoopPointField* fieldB_;
    const std::unique_ptr<PlayerController> _controller;
    int _syncLoopFieldsListener = 0;
    bool _initializeStarted = false;

    QMenu* menu_ = nullptr;
    QAction* showWaveform_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* bannerBox_ = nullptr;
    MessageBanner* banner_ = nullptr;
    PlaybackStateIcon* stateIcon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    WaveformStrip* waveformStrip_ = nullptr;
    ABSeekBar* seekBar_ = nullptr;
    SteadyLabel* time_ = nullptr;
    SteadyLabel* stopwatch_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QSlider* volume_ = nullptr;
    TempoRow* tempoRow_ = nullptr;
    QCheckBox* loopEnabled_ = nullptr;
    QCheckBox* playFromA_ = nullptr;
    QPushButton* setA_ = nullptr;
    QPushButton* setB_ = nullptr;
    LoopMagnifier* loopMagnifier_ = nullptr;
    SectionsPanel* sectionsPanel_ = nullptr;
    PracticePanel* practicePanel_ = nullptr;
    SlotArea* slotArea_ = nullptr;
    WindowSight* sight_ = nullptr;
    // The whole seconds the time line (position, duration) and the stopwatch show.
    std::optional<std::pair<std::chrono::seconds, std::chrono::seconds>> timeLineSeconds_;
    std::optional<std::chrono::seconds> stopwatchSeconds_;
};

}  // namespace orvanta
