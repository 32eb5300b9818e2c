#pragma once

#include <QColor>

namespace orvanta {

// A hue at a fixed colourfulness whose lightness can be chosen freely: "tone" 0 is
// black, 100 white, and every tone in between has the perceived lightness L* = tone.
// Colours that sRGB cannot show at the asked chroma give up chroma, never hue or tone.
class TonalPalette {
public:
    TonalPalette(double hueDegrees, double chroma) : hue_(hueDegrees), chroma_(chroma) {}

    static TonalPalette fromColor(const QColor& color, double minimumChroma = 0.0);

    QColor tone(double tone) const;
    double hue() const { return hue_; }

private:
    double hue_;
    double chroma_;
};

// The colour roles the interface paints with, all derived from one seed colour the way
// the newer Material design does it: a primary palette with the seed's hue and chroma,
// a muted secondary one, near-grey neutrals tinted by the seed, and a red for errors.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;

    static ColorScheme fromSeed(const QColor& seed);
};

// The seed of this application: indigo.
inline const QColor kSeedColor{0x3F, 0x51, 0xB5};

// The scheme derived once from kSeedColor.
const ColorScheme& appColors();

// `over` laid on `base` at the given opacity (0 to 1): the state layers of buttons.
QColor blend(const QColor& base, const QColor& over, double opacity);

}  // namespace orvanta
