#pragma once

#include <QProxyStyle>

namespace orvanta {

// Fusion with the pieces a style sheet cannot draw well: the check box of the newer
// Material design (a rounded square, filled with the primary colour and a white tick
// when checked) and no dotted focus frames.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace orvanta
