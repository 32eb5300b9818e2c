/*
 * Lays out the practice controls in four wrapping rows and translates between their widgets and
 * PracticeSettings. A user's change runs from a watched box through ask, which reads all boxes and
 * hands the complete settings to the handler. In the other direction setSettings fills the boxes
 * without triggering a request. Progress and the gap between passes come in separately and affect
 * only the two status labels. Speeds are factors in the settings but whole percents on screen.
 */
#include "ui/widgets/practice_panel.h"

#include "models/tempo_setting.h"
#include "ui/theme.h"
#include "ui/widgets/flow_layout.h"
#include "utils/guard.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

namespace orvanta {

namespace {

constexpr int kTopGap = 12;
constexpr int kGap = 8;
constexpr int kWordGap = 6;

// Rounds instead of truncating, since a factor such as 0.29 times 100 comes out just below 29 and
// would be shown as 28.
int percentOf(double speed)
{
    return static_cast<int>(std::lround(speed * 100.0));
}

// Words and boxes that read as one phrase ("Nach [5] Durchgängen anhalten"): a flow
// row breaks between phrases, never inside one.
QWidget* phrase(QWidget* parent, std::initializer_list<QWidget*> parts)
{
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kWordGap);
    for (QWidget* part : parts) {
        // The parts are created without a parent; from here on the group owns them and deletes
        // them with itself.
        part->setParent(group);
        row->addWidget(part);
    }
    return group;
}

// Returns a box without a parent, so the caller has to place it in a phrase, which takes
// ownership.
QSpinBox* countBox(int low, int high, const QString& accessibleName, const QString& suffix = {})
{
    auto* box = new QSpinBox;
    box->setRange(low, high);
    box->setSuffix(suffix);
    box->setAccessibleName(accessibleName);
    return box;
}

QSpinBox* percentBox(double low, double high, const QString& accessibleName)
{
    return countBox(percentOf(low), percentOf(high), accessibleName, QStringLiteral(" %"));
}

// Shows one decimal, so values are rounded to tenths. Like countBox, it leaves ownership to the
// caller.
QDoubleSpinBox* decimalBox(double low, double high, double step, const QString& accessibleName, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setAccessibleName(accessibleName);
    return box;
}

// Both forms fit after "nach", as the trainer's status text needs: "nach 1 Durchgang", "nach 3
// Durchgängen".
QString passesText(int count)
{
    return count == 1 ? QStringLiteral("1 Durchgang") : QStringLiteral("%1 Durchgängen").arg(count);
}

}  // namespace

PracticePanel::PracticePanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTopGap, 0, 0);
    column->setSpacing(kGap);

    auto* title = new QLabel(QStringLiteral("Üben"), this);
    setTextRole(title, TextRole::titleMedium);
    column->addWidget(title);
    column->addWidget(buildPassRow());
    column->addWidget(buildTrainerRow());
    column->addWidget(buildCountInRow());
    column->addWidget(buildRestRow());
    // Must follow the four build calls, because it writes to boxes they create. It also gives the
    // panel default values before the owner supplies any.
    setSettings(PracticeSettings{});
    setProgress(PracticeProgress{});
}

QWidget* PracticePanel::buildPassRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(kGap, kGap, row);
    passes_ = new QLabel(row);
    passes_->setAccessibleName(QStringLiteral("Durchgänge"));
    flow->addWidget(passes_);

    stopAfter_ = new QCheckBox(QStringLiteral("Nach"));
    // The visible label is only "Nach", as the sentence goes on in the number box and the label
    // behind it; a screen reader gets the whole phrase.
    stopAfter_->setAccessibleName(QStringLiteral("Nach N Durchgängen anhalten"));
    stopAfterPasses_ = countBox(1, PracticeSettings::kMaxPasses, QStringLiteral("Durchgänge bis zum Anhalten"));
    flow->addWidget(phrase(row, {stopAfter_, stopAfterPasses_, new QLabel(QStringLiteral("Durchgängen anhalten"))}));
    watch(stopAfter_);
    watch(stopAfterPasses_);
    return row;
}

QWidget* PracticePanel::buildTrainerRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(kGap, kGap, row);
    trainer_ = new QCheckBox(QStringLiteral("Tempo-Trainer"), row);
    flow->addWidget(trainer_);
    const double low = PracticeSettings::kMinTrainerSpeed;
    const double high = PracticeSettings::kMaxTrainerSpeed;
    trainerStart_ = percentBox(low, high, QStringLiteral("Starttempo"));
    // The limits are speed factors, and percentBox converts them: a factor of 0.05 becomes 5 %.
    trainerStep_ = percentBox(TempoSetting::kSpeedStep, PracticeSettings::kMaxTrainerStep, QStringLiteral("Schritt"));
    trainerEvery_ = countBox(1, PracticeSettings::kMaxPasses, QStringLiteral("Durchgänge je Schritt"));
    trainerTarget_ = percentBox(low, high, QStringLiteral("Zieltempo"));
    flow->addWidget(phrase(row, {new QLabel(QStringLiteral("von")), trainerStart_}));
    flow->addWidget(phrase(row, {new QLabel(QStringLiteral("in Schritten von")), trainerStep_}));
    flow->addWidget(phrase(row, {new QLabel(QStringLiteral("alle")), trainerEvery_,
                                 new QLabel(QStringLiteral("Durchgänge"))}));
    flow->addWidget(phrase(row, {new QLabel(QStringLiteral("bis")), trainerTarget_}));
    trainerStatus_ = new QLabel(row);
    setTextRole(trainerStatus_, TextRole::bodyMuted);
    flow->addWidget(trainerStatus_);
    watch(trainer_);
    // Connected after the ranges are set, so a value moved by setRange doesn't count as a request.
    for (QSpinBox* box : {trainerStart_, trainerStep_, trainerEvery_, trainerTarget_})
        watch(box);
    return row;
}

QWidget* PracticePanel::buildCountInRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(kGap, kGap, row);
    countIn_ = new QCheckBox(QStringLiteral("Einzähler"), row);
    flow->addWidget(countIn_);
    countInClicks_ = countBox(PracticeSettings::kMinCountInClicks, PracticeSettings::kMaxCountInClicks,
                              QStringLiteral("Schläge des Einzählers"));
    countInBpm_ = decimalBox(PracticeSettings::kMinCountInBpm, PracticeSettings::kMaxCountInBpm, 1.0,
                             QStringLiteral("Tempo des Einzählers in BPM der Aufnahme"), QStringLiteral(" BPM"));
    flow->addWidget(phrase(row, {countInClicks_, new QLabel(QStringLiteral("Schläge bei")), countInBpm_}));
    countInEveryPass_ = new QCheckBox(QStringLiteral("vor jedem Durchgang"), row);
    flow->addWidget(countInEveryPass_);
    watch(countIn_);
    watch(countInClicks_);
    watch(countInBpm_);
    watch(countInEveryPass_);
    return row;
}

QWidget* PracticePanel::buildRestRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(kGap, kGap, row);
    rest_ = decimalBox(0.0, PracticeSettings::kMaxRestSeconds, 0.5, QStringLiteral("Pause zwischen Durchgängen"),
                       QStringLiteral(" s"));
    // Qt shows this text in place of the number at the box's minimum, so a rest of 0.0 seconds
    // reads "keine".
    rest_->setSpecialValueText(QStringLiteral("keine"));
    flow->addWidget(phrase(row, {new QLabel(QStringLiteral("Pause zwischen Durchgängen")), rest_}));
    watch(rest_);
    return row;
}

// Uses clicked and not toggled: clicked comes from user actions only, so setChecked in setSettings
// raises no request.
void PracticePanel::watch(QCheckBox* box)
{
    connect(box, &QCheckBox::clicked, this, [this] { ask(); });
}

void PracticePanel::watch(QSpinBox* box)
{
    // Without keyboard tracking, a typed value is reported once it is complete, on Enter or when
    // the focus leaves. Typing 12 would otherwise ask for 1 first.
    box->setKeyboardTracking(false);
    connect(box, &QSpinBox::valueChanged, this, [this] { ask(); });
}

void PracticePanel::watch(QDoubleSpinBox* box)
{
    box->setKeyboardTracking(false);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ask(); });
}

// Collects a full set from the boxes, not just the changed one, so a new setting needs a line both
// here and in setSettings. Values of disabled features are read as well and so survive switching
// the feature off.
PracticeSettings PracticePanel::asked() const
{
    PracticeSettings settings;
    settings.stopAfterEnabled = stopAfter_->isChecked();
    settings.stopAfterPasses = stopAfterPasses_->value();
    settings.trainerEnabled = trainer_->isChecked();
    // The inverse of percentOf: 85 % becomes 0.85. Speeds pass through whole percents, so finer
    // fractions are lost once the user changes any box.
    settings.trainerStartSpeed = trainerStart_->value() / 100.0;
    settings.trainerStep = trainerStep_->value() / 100.0;
    settings.trainerEveryPasses = trainerEvery_->value();
    settings.trainerTargetSpeed = trainerTarget_->value() / 100.0;
    settings.countInEnabled = countIn_->isChecked();
    settings.countInClicks = countInClicks_->value();
    settings.countInBpm = countInBpm_->value();
    settings.countInEveryPass = countInEveryPass_->isChecked();
    settings.restSeconds = rest_->value();
    return settings;
}

// The panel shows the settings in effect again afterwards, also when the handler
// changed nothing (a failed write).
void PracticePanel::ask()
{
    // Every watched box ends up here. Until a handler is set, a change stays in the panel and goes
    // nowhere.
    guarded([this] {
        if (onSettings_)
            onSettings_(asked());
    });
}

// Fills the boxes from the given settings without calling the handler. A number outside a box's
// range is shown as the nearest limit.
void PracticePanel::setSettings(const PracticeSettings& settings)
{
    // Check boxes ask only when clicked; the number boxes would ask on every setValue.
    const QList<QAbstractSpinBox*> numbers = findChildren<QAbstractSpinBox*>();
    // The search covers nested children too, since the boxes sit inside phrases inside rows.
    // Without the block, the first setValue would call ask while the later boxes still held old
    // values, and the handler would receive a mixture of both.
    for (QAbstractSpinBox* box : numbers)
        box->blockSignals(true);
    stopAfter_->setChecked(settings.stopAfterEnabled);
    stopAfterPasses_->setValue(settings.stopAfterPasses);
    trainer_->setChecked(settings.trainerEnabled);
    trainerStart_->setValue(percentOf(settings.trainerStartSpeed));
    trainerStep_->setValue(percentOf(settings.trainerStep));
    trainerEvery_->setValue(settings.trainerEveryPasses);
    trainerTarget_->setValue(percentOf(settings.trainerTargetSpeed));
    countIn_->setChecked(settings.countInEnabled);
    countInClicks_->setValue(settings.countInClicks);
    countInBpm_->setValue(settings.countInBpm);
    countInEveryPass_->setChecked(settings.countInEveryPass);
    // Before every pass means nothing without a count-in.
    countInEveryPass_->setEnabled(settings.countInEnabled);
    rest_->setValue(settings.restSeconds);
    // Has to be reached after every fill, as a box left blocked would no longer report the user's
    // changes.
    for (QAbstractSpinBox* box : numbers)
        box->blockSignals(false);
}

// Updates the pass count and the trainer's status. No trainer speed hides the status; a speed
// without a next one means that the target is reached.
void PracticePanel::setProgress(const PracticeProgress& progress)
{
    passCount_ = progress.passes;
    showPasses();
    if (!progress.trainerSpeed) {
        trainerStatus_->clear();
        trainerStatus_->setVisible(false);
        return;
    }
    const int now = percentOf(*progress.trainerSpeed);
    // At speed 0.8 with 0.85 to come in two passes this reads "Jetzt 80 %, nach 2 Durchgängen 85
    // %".
    trainerStatus_->setText(progress.nextTrainerSpeed
                                ? QStringLiteral("Jetzt %1 %, nach %2 %3 %")
                                      .arg(now)
                                      .arg(passesText(progress.passesToNextStep))
                                      .arg(percentOf(*progress.nextTrainerSpeed))
                                : QStringLiteral("Jetzt %1 %, Ziel erreicht").arg(now));
    trainerStatus_->setVisible(true);
}

// Stored apart from the pass count, so setGap and setProgress can be called in either order
// without one wiping out the other's part of the label.
void PracticePanel::setGap(PassGap gap)
{
    gap_ = gap;
    showPasses();
}

// Builds the label from both stored values each time. A gap other than count-in or rest adds
// nothing, leaving just the count, as in "Durchgänge: 3".
void PracticePanel::showPasses()
{
    QString text = QStringLiteral("Durchgänge: %1").arg(passCount_);
    if (gap_ == PassGap::countIn)
        text += QStringLiteral(" · Einzählen …");
    else if (gap_ == PassGap::rest)
        text += QStringLiteral(" · Pause …");
    passes_->setText(text);
}

}  // namespace orvanta
