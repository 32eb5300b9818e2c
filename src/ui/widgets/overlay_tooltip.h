#pragma once

#include <QWidget>

namespace orvanta {

// A small text box laid over a window's content: white on near-black, rounded, placed
// by its owner and never taking pointer input away from what lies below it.
class OverlayTooltip : public QWidget {
    Q_OBJECT

public:
    // Shows `text` with its top-left corner at `topLeft` in `window`'s coordinates,
    // above all other children of the window.
    OverlayTooltip(QWidget* window, const QString& text, QPoint topLeft);

    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace orvanta
