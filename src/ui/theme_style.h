#pragma once

#include <QProxyStyle>

namespace orvanta {

// Fusion with the pieces a style sheet cannot draw well: the check box of the newer
// Material design (a rounded square, filled with the primary colour and a white tick
// when checked) and a focus ring that shows only when the keyboard moved the focus.
// Buttons and check boxes take the focus only from the keyboard, as in the newer
// Material design: a click on "Play" leaves the focus where it was.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThemeStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace orvanta
