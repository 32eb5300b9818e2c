#pragma once

#include <QLabel>

namespace orvanta {

// A one-line label that cuts its text with an ellipsis instead of growing: a long
// name never widens the layout around it.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The text as it is painted at the present width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
