/*
 * Checks colours and theming by what a user would notice: contrast of text on its background, hues
 * close to the seed, tones that run from black to white, a style sheet Qt takes without complaint,
 * and clicks that leave the keyboard focus alone. The colour tests are plain computation on
 * appColors() and TonalPalette. The widget tests call applyTheme on qApp, so a QApplication must
 * exist before they run, and nothing here takes the theme off again afterwards.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// The contrast ratio of the web's accessibility guidelines, 1 to 21; 4.5 is their
// minimum for normal text.
double contrastRatio(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& color) {
        // Undoes the sRGB transfer curve, because luminance is a weighted sum of linear light. A
        // channel of 0.5 becomes about 0.214, so using the stored values directly would make mid
        // tones count as far too bright.
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double one = luminance(first);
    const double other = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, and two equal colours
    // give 1.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

TEST(Theme, TextOnEveryRoleIsReadable)
{
    const ColorScheme& c = appColors();
    struct Pair {
        const char* name;
        QColor background;
        QColor text;
    };
    const Pair pairs[] = {
        {"primary", c.primary, c.onPrimary},
        {"primary container", c.primaryContainer, c.onPrimaryContainer},
        {"secondary container", c.secondaryContainer, c.onSecondaryContainer},
        {"error container", c.errorContainer, c.onErrorContainer},
        {"surface", c.surface, c.onSurface},
        {"surface, muted text", c.surface, c.onSurfaceVariant},
        {"card", c.surfaceContainerLow, c.onSurface},
        {"card, primary text", c.surfaceContainerLow, c.primary},
        {"app bar", c.surfaceContainer, c.onSurface},
        {"inverse", c.inverseSurface, c.onInverseSurface},
    };
    for (const Pair& pair : pairs)
        EXPECT_GE(contrastRatio(pair.background, pair.text), 4.5) << pair.name;
}

TEST(Theme, PrimaryKeepsTheSeedsHue)
{
    const int seedHue = kSeedColor.hsvHue();
    for (const QColor& color : {appColors().primary, appColors().primaryContainer, appColors().secondaryContainer}) {
        // Hue is an angle, so the plain difference can go the long way round: 355 and 5 differ by
        // 350, but 360 - 350 = 10 is the distance that counts.
        const int distance = std::abs(color.hsvHue() - seedHue);
        EXPECT_LE(std::min(distance, 360 - distance), 15) << color.name().toStdString();
    }
}

TEST(Theme, TonesGrowLighterAndStayInsideTheColourSpace)
{
    // Hues and chromas that sRGB cannot show at every tone.
    for (const TonalPalette& palette : {TonalPalette(295, 60), TonalPalette(25, 84), TonalPalette(140, 120)}) {
        EXPECT_EQ(palette.tone(0), QColor(Qt::black));
        EXPECT_EQ(palette.tone(100), QColor(Qt::white));
        // Below any lightness, so that black at tone 0 passes the first comparison.
        double previous = -1.0;
        for (int tone = 0; tone <= 100; tone += 5) {
            const QColor color = palette.tone(tone);
            const double lightness = color.lightnessF();
            EXPECT_GE(lightness, previous) << "tone " << tone;
            previous = lightness;
        }
    }
}

TEST(Theme, StyleSheetNamesOnlyKnownColoursAndParses)
{
    const QString sheet = themeStyleSheet(appColors());
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "every colour name is resolved";

    // Static because a Qt message handler is a plain function pointer: the lambda may not capture,
    // yet it can reach a static. It outlives the test, hence the clear for repeated runs in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QStringLiteral("propagateSizeHints")))
            warnings << text;
    });
    QWidget page;
    // Applied while the handler is installed, so that messages about the sheet are collected.
    // Widgets are polished with it when shown, which is why the handler stays until the window is
    // exposed.
    applyTheme(*qApp);
    auto* column = new QVBoxLayout(&page);
    for (const ButtonRole role : {ButtonRole::filled, ButtonRole::tonal, ButtonRole::text}) {
        auto* button = new QPushButton(QStringLiteral("Button"), &page);
        setButtonRole(button, role);
        column->addWidget(button);
    }
    auto* card = new QFrame(&page);
    setSurfaceRole(card, SurfaceRole::card);
    column->addWidget(card);
    auto* title = new QLabel(QStringLiteral("Title"), &page);
    setTextRole(title, TextRole::titleMedium);
    column->addWidget(title);
    column->addWidget(new QCheckBox(QStringLiteral("Check"), &page));
    column->addWidget(new QLineEdit(&page));
    column->addWidget(new QSlider(Qt::Horizontal, &page));
    column->addWidget(new QScrollBar(&page));
    column->addWidget(new QTabBar(&page));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(title->font().pixelSize(), 16);
    EXPECT_EQ(title->property("textRole").toString(), QStringLiteral("titleMedium"));
}

TEST(Theme, ButtonsTakeTheFocusOnlyFromTheKeyboard)
{
    applyTheme(*qApp);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* field = new QLineEdit(&page);
    auto* button = new QPushButton(QStringLiteral("Play"), &page);
    auto* check = new QCheckBox(QStringLiteral("A/B Loop aktiv"), &page);
    column->addWidget(field);
    column->addWidget(button);
    column->addWidget(check);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The focus starts in the field, so a click that took it away would show below.
    field->setFocus();

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus()) << "a click leaves the focus where it was";
    // Tab follows the order in which the widgets were created, so the button comes next after the
    // field.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
}

}  // namespace
}  // namespace orvanta
