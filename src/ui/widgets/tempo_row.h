#pragma once

#include "models/tempo_setting.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace orvanta {

// The tempo and pitch controls of the player: "Tempo" with a slider from 25 to 200 %,
// its value, steps of 5 % and a reset to 100 % (also a double-click on the slider);
// "Tonhöhe" with semitones (−12 … +12) and cents (−50 … +50) and a reset. Two groups
// that sit side by side where there is room and one below the other where not.
//
// It only asks: every change the user makes goes to a handler, and what it shows
// comes from setTempo(). A slider being dragged asks when it is let go, so a drag
// does not retune the audio at every pixel.
class TempoRow : public QWidget {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(double speed)> onSpeed;
        std::function<void(int percent)> onSpeedStep;
        std::function<void(double semitones)> onPitch;
    };

    explicit TempoRow(QWidget* parent = nullptr);

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    // Shows the setting without asking for anything.
    void setTempo(const TempoSetting& tempo);
    // While something else sets the speed (the tempo trainer) its controls cannot act.
    void setSpeedLocked(bool locked);

    QSlider* slider() const { return slider_; }
    QLabel* speedLabel() const { return speedLabel_; }
    QPushButton* slowerButton() const { return slower_; }
    QPushButton* fasterButton() const { return faster_; }
    QToolButton* speedResetButton() const { return speedReset_; }
    QSpinBox* semitoneBox() const { return semitones_; }
    QSpinBox* centBox() const { return cents_; }
    QToolButton* pitchResetButton() const { return pitchReset_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSpeedGroup();
    QWidget* buildPitchGroup();
    void askSpeed(int percent) const;
    void askPitch() const;
    void showSpeed(int percent);

    Handlers handlers_;
    QWidget* speedGroup_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QPushButton* slower_ = nullptr;
    QPushButton* faster_ = nullptr;
    QToolButton* speedReset_ = nullptr;
    QSpinBox* semitones_ = nullptr;
    QSpinBox* cents_ = nullptr;
    QToolButton* pitchReset_ = nullptr;
};

}  // namespace orvanta
