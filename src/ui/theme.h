#pragma once

#include "ui/theme_colors.h"

class QApplication;
class QWidget;

namespace orvanta {

// The look of the whole application, applied once to the application object: the
// Fusion-based style, a palette and one style sheet, all derived from appColors().
// Widgets take part by the roles below, or paint with appColors() themselves.
void applyTheme(QApplication& application);

// The application style sheet for a colour scheme.
QString themeStyleSheet(const ColorScheme& colors);

enum class ButtonRole {
    filled,  // the one emphasised action of a group
    tonal,   // secondary actions: secondary-container background
    text,    // dialog and banner actions: no background
};

enum class SurfaceRole {
    card,       // a raised group of controls
    banner,     // a message above the page content
    appBar,     // the bar at the top of a page
    listFrame,  // the thin rounded frame around a list
    divider,    // a one-pixel line
};

enum class TextRole {
    titleLarge,   // app bar titles
    titleMedium,  // card titles
    bodyMuted,    // secondary text
};

// Plain push buttons without a role are outlined.
void setButtonRole(QWidget* button, ButtonRole role);
void setSurfaceRole(QWidget* widget, SurfaceRole role);
void setTextRole(QWidget* label, TextRole role);

}  // namespace orvanta
