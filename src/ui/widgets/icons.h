#pragma once

#include <QColor>
#include <QIcon>

namespace orvanta {

// The few icons of the interface, drawn as vector shapes so they stay sharp at any
// scale and need no image files.
QIcon backArrowIcon(const QColor& color);
QIcon moreVertIcon(const QColor& color);
// The three playback states: a triangle, two bars, a square.
QIcon playingIcon(const QColor& color);
QIcon pausedIcon(const QColor& color);
QIcon stoppedIcon(const QColor& color);
// A circular arrow: back to the neutral value.
QIcon resetIcon(const QColor& color);

}  // namespace orvanta
