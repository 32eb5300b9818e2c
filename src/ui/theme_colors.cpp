/*
 * Derives the whole colour scheme from one seed colour. The seed is converted to CIELAB and
 * reduced to a hue and a chroma, and a palette then produces colours of that hue at any lightness,
 * giving up chroma where sRGB cannot show it. Because roles are picked by lightness, their
 * contrast stays nearly the same for any seed. The scheme in use is built once and shared.
 */
#include "ui/theme_colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta {

namespace {

// CIELAB with the D65 white point, the space in which "tone" is L*.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;
// The cube root and the straight line of labF meet at this threshold: both give 24/116, about
// 0.207. Changing one constant alone would tear a step into the curve.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

struct Lab {
    double l;
    double a;
    double b;
};

struct LinearRgb {
    double r;
    double g;
    double b;

    // The slack absorbs rounding, so that a colour on the very edge of sRGB is not rejected.
    bool inGamut() const
    {
        constexpr double slack = 1e-9;
        return std::min({r, g, b}) >= -slack && std::max({r, g, b}) <= 1.0 + slack;
    }
};

double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Clamps first, as values within the gamut slack, or white after rounding, can lie just outside 0
// to 1.
double fromLinear(double channel)
{
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116.0 * f - 16.0) / kKappa;
}

// White comes out as l = 100 with a and b near 0, because each coordinate is divided by that of
// the white point.
Lab toLab(const QColor& color)
{
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Leaves results outside 0 to 1 as they are, since inGamut() relies on them to recognise colours
// sRGB cannot show.
LinearRgb toLinearRgb(const Lab& lab)
{
    const double fy = (lab.l + 16.0) / 116.0;
    const double x = kWhiteX * labFInverse(fy + lab.a / 500.0);
    const double y = kWhiteY * labFInverse(fy);
    const double z = kWhiteZ * labFInverse(fy - lab.b / 200.0);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

Lab fromLch(double l, double chroma, double hueDegrees)
{
    const double h = hueDegrees * std::numbers::pi / 180.0;
    return {l, chroma * std::cos(h), chroma * std::sin(h)};
}

}  // namespace

// atan2 yields -180 to 180 degrees, so -90 becomes 270. A dull seed is lifted to the minimum:
// chroma 20 becomes 48 for the primary palette.
TonalPalette TonalPalette::fromColor(const QColor& color, double minimumChroma)
{
    const Lab lab = toLab(color);
    const double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    return {hue < 0 ? hue + 360.0 : hue, std::max(std::hypot(lab.a, lab.b), minimumChroma)};
}

QColor TonalPalette::tone(double tone) const
{
    // Bisect the chroma down until the colour fits into sRGB.
    double low = 0.0;
    double high = chroma_;
    if (!toLinearRgb(fromLch(tone, high, hue_)).inGamut()) {
        // Thirty halvings narrow a chroma of 48 to less than a millionth. low is the last value
        // known to fit, so it is the one used; at tone 100 it ends near 0, which gives white.
        for (int step = 0; step < 30; ++step) {
            const double middle = (low + high) / 2.0;
            (toLinearRgb(fromLch(tone, middle, hue_)).inGamut() ? low : high) = middle;
        }
        high = low;
    }
    const LinearRgb rgb = toLinearRgb(fromLch(tone, high, hue_));
    return QColor::fromRgbF(static_cast<float>(fromLinear(rgb.r)), static_cast<float>(fromLinear(rgb.g)),
                            static_cast<float>(fromLinear(rgb.b)));
}

ColorScheme ColorScheme::fromSeed(const QColor& seed)
{
    // Only the primary palette keeps the seed's chroma. The next three share its hue at fixed low
    // chroma, and error ignores the seed so that it stays red.
    const TonalPalette primary = TonalPalette::fromColor(seed, 48.0);
    const double hue = primary.hue();
    const TonalPalette secondary(hue, 16.0);
    const TonalPalette neutral(hue, 4.0);
    const TonalPalette neutralVariant(hue, 8.0);
    const TonalPalette error(25.0, 84.0);

    ColorScheme s;
    s.primary = primary.tone(40);
    s.onPrimary = primary.tone(100);
    s.primaryContainer = primary.tone(90);
    s.onPrimaryContainer = primary.tone(10);
    s.secondaryContainer = secondary.tone(90);
    s.onSecondaryContainer = secondary.tone(10);
    s.errorContainer = error.tone(90);
    s.onErrorContainer = error.tone(10);
    s.surface = neutral.tone(98);
    s.onSurface = neutral.tone(10);
    s.onSurfaceVariant = neutralVariant.tone(30);
    s.surfaceContainerLow = neutral.tone(96);
    s.surfaceContainer = neutral.tone(94);
    s.surfaceContainerHigh = neutral.tone(92);
    s.surfaceContainerHighest = neutral.tone(90);
    s.outline = neutralVariant.tone(50);
    s.outlineVariant = neutralVariant.tone(80);
    s.inverseSurface = neutral.tone(20);
    s.onInverseSurface = neutral.tone(95);
    return s;
}

const ColorScheme& appColors()
{
    static const ColorScheme scheme = ColorScheme::fromSeed(kSeedColor);
    return scheme;
}

// Mixes the encoded sRGB channels and ignores both alphas, so the result is opaque: 1.0 towards
// 0.0 at 0.08 gives 0.92.
QColor blend(const QColor& base, const QColor& over, double opacity)
{
    const auto mix = [opacity](float from, float to) { return static_cast<float>(from + (to - from) * opacity); };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()));
}

}  // namespace orvanta
