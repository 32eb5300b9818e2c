#pragma once

#include "models/pass_gaps.h"
#include "models/practice_settings.h"
#include "services/practice_session.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace orvanta {

// "Üben": the practice tools of the loaded track, compact, one row each where there
// is room: the pass counter ("Durchgänge: N") with "Nach N Durchgängen anhalten", the
// "Tempo-Trainer" (from, step, every so many passes, up to) with where it stands, the
// "Einzähler" (clicks at the recording's BPM, optionally before every pass) and the
// "Pause zwischen Durchgängen".
//
// It only asks: every change goes to the handler as the whole settings, and what it
// shows comes from setSettings(), setProgress() and setGap(). A number typed asks when
// the box is left or Return is pressed, arrows at once.
class PracticePanel : public QWidget {
    Q_OBJECT

public:
    explicit PracticePanel(QWidget* parent = nullptr);

    void setOnSettings(std::function<void(const PracticeSettings&)> handler) { onSettings_ = std::move(handler); }
    // Shows the settings without asking for anything.
    void setSettings(const PracticeSettings& settings);
    void setProgress(const PracticeProgress& progress);
    void setGap(PassGap gap);

    QLabel* passesLabel() const { return passes_; }
    QLabel* trainerStatus() const { return trainerStatus_; }
    QCheckBox* stopAfterBox() const { return stopAfter_; }
    QSpinBox* stopAfterPasses() const { return stopAfterPasses_; }
    QCheckBox* trainerBox() const { return trainer_; }
    QSpinBox* trainerStart() const { return trainerStart_; }
    QSpinBox* trainerStep() const { return trainerStep_; }
    QSpinBox* trainerEvery() const { return trainerEvery_; }
    QSpinBox* trainerTarget() const { return trainerTarget_; }
    QCheckBox* countInBox() const { return countIn_; }
    QSpinBox* countInClicks() const { return countInClicks_; }
    QDoubleSpinBox* countInBpm() const { return countInBpm_; }
    QCheckBox* countInEveryPass() const { return countInEveryPass_; }
    QDoubleSpinBox* rest() const { return rest_; }

private:
    QWidget* buildPassRow();
    QWidget* buildTrainerRow();
    QWidget* buildCountInRow();
    QWidget* buildRestRow();
    void watch(QCheckBox* box);
    void watch(QSpinBox* box);
    void watch(QDoubleSpinBox* box);
    PracticeSettings asked() const;
    void ask();
    void showPasses();

    std::function<void(const PracticeSettings&)> onSettings_;
    int passCount_ = 0;
    PassGap gap_ = PassGap::none;
    QLabel* passes_ = nullptr;
    QCheckBox* stopAfter_ = nullptr;
    QSpinBox* stopAfterPasses_ = nullptr;
    QCheckBox* trainer_ = nullptr;
    QSpinBox* trainerStart_ = nullptr;
    QSpinBox* trainerStep_ = nullptr;
    QSpinBox* trainerEvery_ = nullptr;
    QSpinBox* trainerTarget_ = nullptr;
    QLabel* trainerStatus_ = nullptr;
    QCheckBox* countIn_ = nullptr;
    QSpinBox* countInClicks_ = nullptr;
    QDoubleSpinBox* countInBpm_ = nullptr;
    QCheckBox* countInEveryPass_ = nullptr;
    QDoubleSpinBox* rest_ = nullptr;
};

}  // namespace orvanta
