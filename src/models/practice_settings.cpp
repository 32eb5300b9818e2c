/*
 * Brings practice settings into their permitted ranges and converts them to and from a keyed map.
 * Reading starts from the defaults, replaces each field whose entry has the right kind, and passes
 * the result through normalized(), so whatever is loaded obeys the same limits as values set in
 * code. Writing does no such tidying and stores the fields as they stand. Both directions share
 * the key constants below; changing one makes entries stored under the old key read as missing.
 */
#include "models/practice_settings.h"

#include "models/tempo_setting.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

const QString kStopAfterEnabled = QStringLiteral("stopAfterEnabled");
const QString kStopAfterPasses = QStringLiteral("stopAfterPasses");
const QString kTrainerEnabled = QStringLiteral("trainerEnabled");
const QString kTrainerStartSpeed = QStringLiteral("trainerStartSpeed");
const QString kTrainerStep = QStringLiteral("trainerStep");
const QString kTrainerEveryPasses = QStringLiteral("trainerEveryPasses");
const QString kTrainerTargetSpeed = QStringLiteral("trainerTargetSpeed");
const QString kCountInEnabled = QStringLiteral("countInEnabled");
const QString kCountInClicks = QStringLiteral("countInClicks");
const QString kCountInBpm = QStringLiteral("countInBpm");
const QString kCountInEveryPass = QStringLiteral("countInEveryPass");
const QString kRestSeconds = QStringLiteral("restSeconds");

// Rounds to the nearest multiple of step, then clamps: 0.637 with step 0.01 becomes 64 steps,
// hence 0.64. The bounds should lie on the step themselves, because clamping comes last and
// nothing rounds afterwards.
double onStep(double value, double step, double low, double high, double fallback)
{
    // Infinity takes the fallback too, not the nearest end, since this test comes before the
    // clamp.
    if (!std::isfinite(value))
        return fallback;
    // Rounding away the last bits keeps 0.65 equal to 0.65 after arithmetic.
    const double tidy = std::round(std::round(value / step) * step * 1e6) / 1e6;
    // Adding 0.0 turns a negative zero into plain zero: a rest of -0.04 rounds to -0, which the
    // clamp lets through because it is not less than 0.
    return std::clamp(tidy, low, high) + 0.0;
}

// Lets NaN and infinity through, as they are numbers by kind; fromMap relies on normalized() to
// replace them.
double numberOr(const FieldMap& map, const QString& key, double absent)
{
    const FieldValue* value = findField(map, key);
    return value != nullptr && value->isNumber() ? value->toDouble() : absent;
}

// Whole numbers only; a fraction is no count of passes or clicks.
int countOr(const FieldMap& map, const QString& key, int absent, int low, int high)
{
    const FieldValue* value = findField(map, key);
    // A double is refused even when it is whole: 7.0 stored for the passes gives the default 5.
    if (value == nullptr || !value->is<std::int64_t>())
        return absent;
    // Clamping in 64 bits before narrowing makes 5000000000 end at the upper limit instead of
    // wrapping to an arbitrary int.
    return static_cast<int>(std::clamp<std::int64_t>(*value->get<std::int64_t>(), low, high));
}

// Only a real bool counts; a stored 1 or "true" gives the default.
bool flagOr(const FieldMap& map, const QString& key, bool absent)
{
    const FieldValue* value = findField(map, key);
    return value != nullptr && value->is<bool>() ? *value->get<bool>() : absent;
}

}  // namespace

PracticeSettings PracticeSettings::normalized() const
{
    const PracticeSettings defaults;
    PracticeSettings tidy = *this;
    tidy.stopAfterPasses = std::clamp(stopAfterPasses, 1, kMaxPasses);
    tidy.trainerStartSpeed = onStep(trainerStartSpeed, TempoSetting::kSpeedStep, kMinTrainerSpeed, kMaxTrainerSpeed,
                                    defaults.trainerStartSpeed);
    // The lower bound is one step, not zero, so an enabled trainer always moves: a step of 0
    // becomes 0.01.
    tidy.trainerStep =
        onStep(trainerStep, TempoSetting::kSpeedStep, TempoSetting::kSpeedStep, kMaxTrainerStep, defaults.trainerStep);
    tidy.trainerEveryPasses = std::clamp(trainerEveryPasses, 1, kMaxPasses);
    tidy.trainerTargetSpeed = onStep(trainerTargetSpeed, TempoSetting::kSpeedStep, kMinTrainerSpeed,
                                     kMaxTrainerSpeed, defaults.trainerTargetSpeed);
    tidy.countInClicks = std::clamp(countInClicks, kMinCountInClicks, kMaxCountInClicks);
    tidy.countInBpm = onStep(countInBpm, 0.1, kMinCountInBpm, kMaxCountInBpm, defaults.countInBpm);
    tidy.restSeconds = onStep(restSeconds, 0.1, 0.0, kMaxRestSeconds, defaults.restSeconds);
    return tidy;
}

// Counts must stay integers here, because countOr ignores doubles when they are read back.
FieldMap PracticeSettings::toMap() const
{
    return {
        {kStopAfterEnabled, stopAfterEnabled},
        {kStopAfterPasses, stopAfterPasses},
        {kTrainerEnabled, trainerEnabled},
        {kTrainerStartSpeed, trainerStartSpeed},
        {kTrainerStep, trainerStep},
        {kTrainerEveryPasses, trainerEveryPasses},
        {kTrainerTargetSpeed, trainerTargetSpeed},
        {kCountInEnabled, countInEnabled},
        {kCountInClicks, countInClicks},
        {kCountInBpm, countInBpm},
        {kCountInEveryPass, countInEveryPass},
        {kRestSeconds, restSeconds},
    };
}

PracticeSettings PracticeSettings::fromMap(const std::optional<FieldMap>& map)
{
    const PracticeSettings d;
    if (!map)
        return d;
    const FieldMap& m = *map;
    PracticeSettings read;
    read.stopAfterEnabled = flagOr(m, kStopAfterEnabled, d.stopAfterEnabled);
    read.stopAfterPasses = countOr(m, kStopAfterPasses, d.stopAfterPasses, 1, kMaxPasses);
    read.trainerEnabled = flagOr(m, kTrainerEnabled, d.trainerEnabled);
    read.trainerStartSpeed = numberOr(m, kTrainerStartSpeed, d.trainerStartSpeed);
    read.trainerStep = numberOr(m, kTrainerStep, d.trainerStep);
    read.trainerEveryPasses = countOr(m, kTrainerEveryPasses, d.trainerEveryPasses, 1, kMaxPasses);
    read.trainerTargetSpeed = numberOr(m, kTrainerTargetSpeed, d.trainerTargetSpeed);
    read.countInEnabled = flagOr(m, kCountInEnabled, d.countInEnabled);
    read.countInClicks = countOr(m, kCountInClicks, d.countInClicks, kMinCountInClicks, kMaxCountInClicks);
    read.countInBpm = numberOr(m, kCountInBpm, d.countInBpm);
    read.countInEveryPass = flagOr(m, kCountInEveryPass, d.countInEveryPass);
    read.restSeconds = numberOr(m, kRestSeconds, d.restSeconds);
    // The speeds, the BPM and the rest have only been checked for their kind so far; this call
    // brings them into range and onto their steps.
    return read.normalized();
}

}  // namespace orvanta
