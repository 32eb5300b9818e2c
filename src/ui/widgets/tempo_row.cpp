/*
 * Builds a row of two control groups, one for speed and one for pitch, and turns user input into
 * handler calls. Requests go from a control's signal to a handler, and the state comes back
 * through setTempo(), which moves the controls with their signals blocked. Speed is a factor
 * outside and a whole percentage inside; pitch is a number of semitones outside and a pair of
 * semitones and cents inside. Handlers are called inside guarded(), so an exception from one ends
 * there.
 */
#include "ui/widgets/tempo_row.h"

#include "ui/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icons.h"
#include "utils/guard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace orvanta {

namespace {

constexpr int kGroupSpacing = 24;
constexpr int kRowSpacing = 12;
constexpr int kItemGap = 8;
constexpr int kSliderWidth = 180;
constexpr int kStepPercent = 5;
constexpr int kCentsPerSemitone = 100;
constexpr int kMaxCents = 50;

int percentOf(double speed)
{
    // Rounds, since a cast alone would cut: 1.15 * 100.0 comes out just below 115 and would show
    // as 114.
    return static_cast<int>(std::lround(speed * 100.0));
}

QString percentText(int percent)
{
    return QString::number(percent) + QStringLiteral(" %");
}

// Shows a plus in front of values above zero: "+3 Halbtöne", "0 Cent", "−20 Cent".
class SignedSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override
    {
        if (value > 0)
            return QStringLiteral("+") + QString::number(value);
        if (value < 0)
            return QStringLiteral("\u2212") + QString::number(-value);
        return QStringLiteral("0");
    }

    int valueFromText(const QString& text) const override { return plainNumber(text).toInt(); }

    QValidator::State validate(QString& input, int&) const override
    {
        QString plain = plainNumber(input);
        // An empty box or a lone minus is a step on the way to a number, so typing may go on.
        if (plain.isEmpty() || plain == QLatin1String("-"))
            return QValidator::Intermediate;
        bool ok = false;
        const int value = plain.toInt(&ok);
        // A number out of range is refused while typing: with a limit of 12, a 3 typed after 1 is
        // not taken.
        return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
    }

private:
    // The number alone: without the suffix and a plus, with a plain minus.
    QString plainNumber(QString text) const
    {
        // A typed hyphen and the minus from textFromValue() become one sign, so that "−20 Cent"
        // ends as "-20".
        text.replace(QChar(0x2212), QLatin1Char('-'));
        if (text.endsWith(suffix()))
            text.chop(suffix().size());
        return text.remove(QLatin1Char('+')).trimmed();
    }
};

QToolButton* resetButton(const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(resetIcon(appColors().onSurfaceVariant));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(accessibleName);
    button->setAccessibleName(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QHBoxLayout* groupLayout(QWidget* group)
{
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kItemGap);
    return row;
}

}  // namespace

TempoRow::TempoRow(QWidget* parent) : QWidget(parent)
{
    auto* flow = new FlowLayout(kGroupSpacing, kRowSpacing, this);
    speedGroup_ = buildSpeedGroup();
    flow->addWidget(speedGroup_);
    flow->addWidget(buildPitchGroup());
    // Both groups must be built by now, as setTempo() uses the slider, the label and both boxes.
    setTempo({});
}

void TempoRow::setSpeedLocked(bool locked)
{
    // Disabling the group disables the controls in it, and eventFilter() then ignores a
    // double-click; the pitch group stays usable.
    speedGroup_->setEnabled(!locked);
    speedGroup_->setToolTip(locked ? QStringLiteral("Der Tempo-Trainer bestimmt das Tempo") : QString());
}

QWidget* TempoRow::buildSpeedGroup()
{
    auto* group = new QWidget(this);
    QHBoxLayout* row = groupLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Tempo"), group));

    slider_ = new QSlider(Qt::Horizontal, group);
    slider_->setRange(percentOf(TempoSetting::kMinSpeed), percentOf(TempoSetting::kMaxSpeed));
    slider_->setSingleStep(1);
    slider_->setPageStep(kStepPercent);
    slider_->setFixedWidth(kSliderWidth);
    slider_->setAccessibleName(QStringLiteral("Tempo"));
    slider_->setToolTip(QStringLiteral("Doppelklick: 100 %"));
    slider_->setFocusPolicy(Qt::StrongFocus);
    // Keys and clicks ask at once; a drag only when the handle is let go.
    slider_->setTracking(false);
    slider_->installEventFilter(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int percent) { guarded([&] { askSpeed(percent); }); });
    // With tracking off the value stands still during a drag, so the label follows the handle
    // through this signal.
    connect(slider_, &QSlider::sliderMoved, this, [this](int percent) { showSpeed(percent); });
    row->addWidget(slider_);

    speedLabel_ = new QLabel(group);
    speedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speedLabel_->setMinimumWidth(speedLabel_->fontMetrics().horizontalAdvance(percentText(200)));
    row->addWidget(speedLabel_);

    slower_ = new QPushButton(QStringLiteral("\u2212%1 %").arg(kStepPercent), group);
    faster_ = new QPushButton(QStringLiteral("+%1 %").arg(kStepPercent), group);
    slower_->setAccessibleName(QStringLiteral("Tempo %1 % langsamer").arg(kStepPercent));
    faster_->setAccessibleName(QStringLiteral("Tempo %1 % schneller").arg(kStepPercent));
    for (auto [button, step] : {std::pair{slower_, -kStepPercent}, std::pair{faster_, kStepPercent}}) {
        // The step is copied into the slot, since the loop's pairs are gone when a click comes.
        connect(button, &QPushButton::clicked, this, [this, step = step] {
            guarded([&] {
                if (handlers_.onSpeedStep)
                    handlers_.onSpeedStep(step);
            });
        });
        row->addWidget(button);
    }

    speedReset_ = resetButton(QStringLiteral("Tempo auf 100 % zurücksetzen"), group);
    connect(speedReset_, &QToolButton::clicked, this, [this] { guarded([&] { askSpeed(100); }); });
    row->addWidget(speedReset_);
    return group;
}

QWidget* TempoRow::buildPitchGroup()
{
    auto* group = new QWidget(this);
    QHBoxLayout* row = groupLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Tonhöhe"), group));

    const auto maxSemitones = static_cast<int>(TempoSetting::kMaxPitch);
    semitones_ = new SignedSpinBox(group);
    semitones_->setRange(-maxSemitones, maxSemitones);
    semitones_->setSuffix(QStringLiteral(" Halbtöne"));
    semitones_->setAccessibleName(QStringLiteral("Halbtöne"));
    cents_ = new SignedSpinBox(group);
    cents_->setRange(-kMaxCents, kMaxCents);
    cents_->setSuffix(QStringLiteral(" Cent"));
    cents_->setAccessibleName(QStringLiteral("Cent"));
    for (QSpinBox* box : {semitones_, cents_}) {
        // Typing asks when the box is left or Return is pressed, arrows at once.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, [this] { guarded([&] { askPitch(); }); });
        row->addWidget(box);
    }

    pitchReset_ = resetButton(QStringLiteral("Tonhöhe zurücksetzen"), group);
    connect(pitchReset_, &QToolButton::clicked, this, [this] {
        guarded([&] {
            if (handlers_.onPitch)
                handlers_.onPitch(0.0);
        });
    });
    row->addWidget(pitchReset_);
    return group;
}

void TempoRow::setTempo(const TempoSetting& tempo)
{
    // Unblocked, setValue() would send the shown state back as a request, and setting the
    // semitones first would ask for a mix of new semitones and old cents.
    const QSignalBlocker quietSlider(slider_);
    const QSignalBlocker quietSemitones(semitones_);
    const QSignalBlocker quietCents(cents_);
    const int percent = percentOf(tempo.speed);
    slider_->setValue(percent);
    showSpeed(percent);
    // Whole semitones and what is left in cents, within ±50: a half semitone stays
    // "0 Halbtöne, ±50 Cent" rather than the next semitone less 50 cents.
    const auto cents = static_cast<int>(std::lround(tempo.pitch * kCentsPerSemitone));
    // Integer division cuts toward zero, so 49 is added on the side of the sign first. 150 cents
    // give 199 / 100 = 1 semitone and 50 cents; 151 give 200 / 100 = 2 and −49; −150 give −199 /
    // 100 = −1 and −50.
    const int semitones = (cents + (cents > 0 ? kMaxCents - 1 : 1 - kMaxCents)) / kCentsPerSemitone;
    semitones_->setValue(semitones);
    cents_->setValue(cents - semitones * kCentsPerSemitone);
}

void TempoRow::showSpeed(int percent)
{
    speedLabel_->setText(percentText(percent));
}

void TempoRow::askSpeed(int percent) const
{
    // Without a handler nothing happens. 85 becomes 0.85, and percentOf() brings it back to 85.
    if (handlers_.onSpeed)
        handlers_.onSpeed(percent / 100.0);
}

void TempoRow::askPitch() const
{
    // 3 semitones and −20 cents ask for 2.8, which setTempo() splits into 3 and −20 again. 3 and
    // −50 ask for 2.5, which it shows as 2 and +50.
    if (handlers_.onPitch)
        handlers_.onPitch(semitones_->value() + static_cast<double>(cents_->value()) / kCentsPerSemitone);
}

bool TempoRow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the slider does, so it must check itself that the slider is
    // enabled.
    if (watched == slider_ && event->type() == QEvent::MouseButtonDblClick && slider_->isEnabled()) {
        guarded([&] { askSpeed(100); });
        // Swallows the double-click, which the slider would otherwise treat as another press.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvanta
