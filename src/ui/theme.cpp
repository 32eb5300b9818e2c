/*
 * Turns the colour scheme into the application's look: a style, a palette for what is drawn from
 * palette colours, a font, and a style sheet filled in from a template with named colour
 * placeholders. Widgets opt into special looks through role setters, which store a string in a
 * dynamic property that the sheet's attribute selectors match. The strings in the setters, the
 * property names and the selectors therefore have to agree, and nothing checks this at compile
 * time. Derived colours such as hover and disabled states are computed here, so a change of scheme
 * carries through to them.
 */
#include "ui/theme.h"

#include "ui/theme_style.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

namespace orvanta {

namespace {

// These names are repeated literally in the selectors of the style sheet, for example
// QPushButton[buttonRole="filled"]. Renaming one here alone would make its rules stop matching
// without any error.
const char* const kButtonRoleProperty = "buttonRole";
const char* const kSurfaceRoleProperty = "surfaceRole";
const char* const kTextRoleProperty = "textRole";

// Writes a colour in style sheet syntax. The short #rrggbb form has no room for alpha, so
// translucent colours become rgba() with alpha from 0 to 255: an opacity of 0.08 comes out as 20.
QString css(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Works on its own copy, so the scheme's colour stays opaque.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// State layers of the newer Material design: hover lays the content colour over the
// container at 8 %, a press at 12 %.
constexpr double kHoverOpacity = 0.08;
constexpr double kPressOpacity = 0.12;

// Covers what the style sheet does not reach, such as widgets that paint from the palette. Where
// both set a colour, the style sheet wins.
QPalette themePalette(const ColorScheme& c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceContainer);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::Button, c.surfaceContainerLow);
    p.setColor(QPalette::ButtonText, c.primary);
    p.setColor(QPalette::BrightText, c.onPrimary);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Light, c.surface);
    p.setColor(QPalette::Midlight, c.surfaceContainerHigh);
    p.setColor(QPalette::Mid, c.outlineVariant);
    p.setColor(QPalette::Dark, c.outline);
    p.setColor(QPalette::Shadow, c.onSurface);
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled text has to be set after the calls above or they would overwrite it. The share of
    // 0.38 is the same as for disabledContent in the style sheet, which keeps disabled text alike
    // in both.
    const QColor disabledText = blend(c.surface, c.onSurface, 0.38);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

QFont themeFont()
{
    // Segoe UI where Windows has it, DejaVu Sans everywhere else.
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    // A pixel size fits the pixel heights in the style sheet; a point size would change with the
    // screen's DPI while those heights stayed the same.
    font.setPixelSize(14);
    return font;
}

// Stores the role as a string because the selectors compare text. The widget must not be null, and
// a second call simply replaces the earlier role.
void setRole(QWidget* widget, const char* property, const char* value)
{
    widget->setProperty(property, QString::fromLatin1(value));
    // A role set after the widget was polished needs a fresh polish to take effect.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

// Fills the template by walking its placeholders from start to end and copying the text between
// them unchanged. The result depends only on the scheme passed in, so it can be built for a scheme
// other than the application's own.
QString themeStyleSheet(const ColorScheme& c)
{
    // Many sizes depend on each other. A text field keeps its size on focus because border and
    // padding add up to the same: 1 + 7 and 2 + 6 px vertically, 1 + 12 and 2 + 11 px
    // horizontally. The slider handle's margin of -8 px lets it stand out of the 4 px groove to 20
    // px. Rule order counts too: QPushButton:disabled weighs as much as a role rule and comes
    // earlier, so filled and tonal buttons have a disabled rule of their own, and transportActive
    // overrides their resting colours by coming after them.
    static const QString kSheetTemplate = QStringLiteral(R"(
QFrame[surfaceRole="card"] {
    background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 12px;
}
QFrame[surfaceRole="banner"] {
    background: @errorContainer; border: none; border-radius: 12px;
}
QFrame[surfaceRole="banner"] QLabel { color: @onErrorContainer; }
QFrame[surfaceRole="appBar"] { background: @surfaceContainer; border: none; }
QFrame[surfaceRole="listFrame"] {
    background: @surface; border: 1px solid @outlineVariant; border-radius: 8px;
}
QFrame[surfaceRole="divider"] { background: @outlineVariant; border: none; }

QLabel[textRole="titleLarge"] { font-size: 20px; }
QLabel[textRole="titleMedium"] { font-size: 16px; font-weight: 600; }
QLabel[textRole="bodyMuted"] { color: @onSurfaceVariant; }

QPushButton {
    min-height: 36px; padding: 0 20px; border-radius: 18px;
    background: @surfaceContainerLow; color: @primary; border: 1px solid @outline;
}
QPushButton:hover { background: @outlinedHover; }
QPushButton:pressed { background: @outlinedPressed; }
QPushButton:disabled { background: transparent; color: @disabledContent; border-color: @disabledContainer; }
QPushButton[buttonRole="filled"] { background: @primary; color: @onPrimary; border: none; }
QPushButton[buttonRole="filled"]:hover { background: @filledHover; }
QPushButton[buttonRole="filled"]:pressed { background: @filledPressed; }
QPushButton[buttonRole="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; border: none; }
QPushButton[buttonRole="tonal"]:hover { background: @tonalHover; }
QPushButton[buttonRole="tonal"]:pressed { background: @tonalPressed; }
QPushButton[buttonRole="filled"]:disabled, QPushButton[buttonRole="tonal"]:disabled {
    background: @disabledContainer; color: @disabledContent;
}
QPushButton[transportActive="true"] {
    background: @primaryContainer; color: @onPrimaryContainer; border: 2px solid @primary;
}
QPushButton[buttonRole="text"] {
    background: transparent; border: none; padding: 0 12px; color: @primary;
}
QPushButton[buttonRole="text"]:hover { background: @textHover; }
QPushButton[buttonRole="text"]:pressed { background: @textPressed; }
QFrame[surfaceRole="banner"] QPushButton[buttonRole="text"] { color: @onErrorContainer; }
QFrame[surfaceRole="banner"] QPushButton[buttonRole="text"]:hover { background: @bannerHover; }

QToolButton {
    background: transparent; border: none; border-radius: 20px;
    min-width: 40px; min-height: 40px; max-width: 40px; max-height: 40px;
}
QToolButton:hover { background: @iconHover; }
QToolButton:pressed { background: @iconPressed; }
QToolButton::menu-indicator { image: none; width: 0; }

QCheckBox { spacing: 12px; min-height: 40px; }

QLineEdit {
    background: transparent; border: 1px solid @outline; border-radius: 4px; padding: 7px 12px;
    selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer;
}
QLineEdit:hover { border-color: @onSurface; }
QLineEdit:focus { border: 2px solid @primary; padding: 6px 11px; }

QSlider { min-height: 32px; }
QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: @secondaryContainer; }
QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: @primary; }
QSlider::handle:horizontal {
    width: 20px; height: 20px; margin: -8px 0; border-radius: 10px; background: @primary;
}
QSlider::handle:horizontal:hover { background: @filledHover; }

QScrollBar:vertical { width: 12px; margin: 2px 2px 2px 0; background: transparent; border: none; }
QScrollBar::handle:vertical { min-height: 32px; border-radius: 4px; margin: 0 2px; background: @scrollThumb; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: @outline; }
QScrollBar:horizontal { height: 12px; margin: 0 2px 2px 2px; background: transparent; border: none; }
QScrollBar::handle:horizontal { min-width: 32px; border-radius: 4px; margin: 2px 0; background: @scrollThumb; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea { background: transparent; border: none; }

QTabBar { background: @surfaceContainer; }
QTabBar::tab {
    min-height: 44px; padding: 0 24px; border: none; border-bottom: 3px solid transparent;
    background: transparent; color: @onSurfaceVariant; font-weight: 600;
}
QTabBar::tab:hover { background: @iconHover; color: @onSurface; }
QTabBar::tab:selected { color: @primary; border-bottom-color: @primary; }

QMenu {
    background: @surfaceContainer; border: 1px solid @outlineVariant; padding: 6px 0;
}
QMenu::item { padding: 9px 64px 9px 16px; background: transparent; color: @onSurface; }
QMenu::item:selected { background: @menuHover; }

QTableView {
    background: @surface; border: 1px solid @outlineVariant; border-radius: 8px;
    selection-background-color: @secondaryContainer; selection-color: @onSecondaryContainer;
}
QHeaderView::section {
    background: @surfaceContainer; color: @onSurfaceVariant; font-weight: 600;
    border: none; border-bottom: 1px solid @outlineVariant; padding: 6px 8px;
}

QToolTip {
    background: @inverseSurface; color: @onInverseSurface; border: none; padding: 4px 8px;
}
QLabel[overlayTooltip="true"] {
    background: rgba(0, 0, 0, 222); color: white; border-radius: 6px; padding: 4px 8px;
}

QDialog, QMessageBox { background: @surfaceContainerHigh; }
)");
    // The keys are the template's placeholder names without the @. State colours come in two
    // kinds. Where the container has a known colour, hover and press are blended into an opaque
    // result, as in outlinedHover. Text and icon buttons are transparent and can sit on different
    // surfaces, so they get the content colour with low alpha and let the background show through.
    // A new placeholder in the template needs an entry here.
    const QHash<QString, QColor> colors = {
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("surfaceContainerLow"), c.surfaceContainerLow},
        {QStringLiteral("surfaceContainer"), c.surfaceContainer},
        {QStringLiteral("surfaceContainerHigh"), c.surfaceContainerHigh},
        {QStringLiteral("onSurface"), c.onSurface},
        {QStringLiteral("onSurfaceVariant"), c.onSurfaceVariant},
        {QStringLiteral("outline"), c.outline},
        {QStringLiteral("outlineVariant"), c.outlineVariant},
        {QStringLiteral("primary"), c.primary},
        {QStringLiteral("onPrimary"), c.onPrimary},
        {QStringLiteral("primaryContainer"), c.primaryContainer},
        {QStringLiteral("onPrimaryContainer"), c.onPrimaryContainer},
        {QStringLiteral("secondaryContainer"), c.secondaryContainer},
        {QStringLiteral("onSecondaryContainer"), c.onSecondaryContainer},
        {QStringLiteral("errorContainer"), c.errorContainer},
        {QStringLiteral("onErrorContainer"), c.onErrorContainer},
        {QStringLiteral("inverseSurface"), c.inverseSurface},
        {QStringLiteral("onInverseSurface"), c.onInverseSurface},
        {QStringLiteral("outlinedHover"), blend(c.surfaceContainerLow, c.primary, kHoverOpacity)},
        {QStringLiteral("outlinedPressed"), blend(c.surfaceContainerLow, c.primary, kPressOpacity)},
        {QStringLiteral("filledHover"), blend(c.primary, c.onPrimary, kHoverOpacity)},
        {QStringLiteral("filledPressed"), blend(c.primary, c.onPrimary, kPressOpacity)},
        {QStringLiteral("tonalHover"), blend(c.secondaryContainer, c.onSecondaryContainer, kHoverOpacity)},
        {QStringLiteral("tonalPressed"), blend(c.secondaryContainer, c.onSecondaryContainer, kPressOpacity)},
        {QStringLiteral("textHover"), withAlpha(c.primary, kHoverOpacity)},
        {QStringLiteral("textPressed"), withAlpha(c.primary, kPressOpacity)},
        {QStringLiteral("iconHover"), withAlpha(c.onSurface, kHoverOpacity)},
        {QStringLiteral("iconPressed"), withAlpha(c.onSurface, kPressOpacity)},
        {QStringLiteral("menuHover"), blend(c.surfaceContainer, c.onSurface, kHoverOpacity)},
        {QStringLiteral("bannerHover"), blend(c.errorContainer, c.onErrorContainer, kHoverOpacity)},
        {QStringLiteral("scrollThumb"), c.outlineVariant},
        {QStringLiteral("disabledContainer"), blend(c.surface, c.onSurface, 0.12)},
        {QStringLiteral("disabledContent"), blend(c.surface, c.onSurface, 0.38)},
    };
    QString sheet;
    // Position in the template up to which the text is already in the sheet; each match first
    // copies the gap before it.
    qsizetype copied = 0;
    // Takes the longest run of word characters, so @surfaceContainerLow is read as one name.
    // Replacing names one after another could turn its first part into the value of @surface and
    // leave "ContainerLow" behind.
    static const QRegularExpression placeholder(QStringLiteral("@(\\w+)"));
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(kSheetTemplate)) {
        sheet += kSheetTemplate.mid(copied, match.capturedStart() - copied);
        const auto color = colors.constFind(match.captured(1));
        // A name without an entry stays in the sheet as written, @ included, so a typo remains
        // visible in the result instead of becoming an empty value.
        sheet += color != colors.constEnd() ? css(*color) : match.captured(0);
        copied = match.capturedEnd();
    }
    // Adds the rest after the last placeholder; without it the final closing brace would be lost.
    sheet += kSheetTemplate.mid(copied);
    return sheet;
}

// The application object takes ownership of the style and deletes the one it replaces, so a
// repeated call does not leak. The palette follows the style because setting a style can bring in
// that style's own palette.
void applyTheme(QApplication& application)
{
    application.setStyle(new ThemeStyle);
    application.setPalette(themePalette(appColors()));
    application.setFont(themeFont());
    application.setStyleSheet(themeStyleSheet(appColors()));
}

// The sheet's role rules are written for QPushButton, so the role changes nothing on a
// QToolButton. There is no value for the outlined look, and a button that once got a role can only
// switch to another.
void setButtonRole(QWidget* button, ButtonRole role)
{
    // There is no default branch, so compilers can warn when a new role lacks its case. A new role
    // also needs a rule in the style sheet with the same string.
    switch (role) {
    case ButtonRole::filled: return setRole(button, kButtonRoleProperty, "filled");
    case ButtonRole::tonal: return setRole(button, kButtonRoleProperty, "tonal");
    case ButtonRole::text: return setRole(button, kButtonRoleProperty, "text");
    }
}

// Matches only QFrame and classes derived from it. Labels and text buttons inside a banner change
// colour as well, through the sheet's descendant selectors, without a role call for the labels.
void setSurfaceRole(QWidget* widget, SurfaceRole role)
{
    switch (role) {
    case SurfaceRole::card: return setRole(widget, kSurfaceRoleProperty, "card");
    case SurfaceRole::banner: return setRole(widget, kSurfaceRoleProperty, "banner");
    case SurfaceRole::appBar: return setRole(widget, kSurfaceRoleProperty, "appBar");
    case SurfaceRole::listFrame: return setRole(widget, kSurfaceRoleProperty, "listFrame");
    case SurfaceRole::divider: return setRole(widget, kSurfaceRoleProperty, "divider");
    }
}

// Affects QLabel only. The two titles change size or weight and keep the normal text colour, while
// bodyMuted changes the colour alone.
void setTextRole(QWidget* label, TextRole role)
{
    switch (role) {
    case TextRole::titleLarge: return setRole(label, kTextRoleProperty, "titleLarge");
    case TextRole::titleMedium: return setRole(label, kTextRoleProperty, "titleMedium");
    case TextRole::bodyMuted: return setRole(label, kTextRoleProperty, "bodyMuted");
    }
}

}  // namespace orvanta
