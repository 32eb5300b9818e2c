#pragma once

#include <QColor>
#include <QIcon>

namespace orvanta {

// The few icons of the interface, drawn as vector shapes so they stay sharp at any
// scale and need no image files.
QIcon backArrowIcon(const QColor& color);
QIcon moreVertIcon(const QColor& color);

}  // namespace orvanta
