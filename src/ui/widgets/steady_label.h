#pragma once

#include <QLabel>

namespace orvanta {

// A label whose text changes often but its size seldom, like a running time: it holds
// the size its text needs, so a new text of the same size (digits are equally wide)
// costs a repaint of the label and no layout pass of the page around it.
class SteadyLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void setSteadyText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fit();
};

}  // namespace orvanta
