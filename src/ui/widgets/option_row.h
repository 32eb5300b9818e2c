#pragma once

#include <QCheckBox>

namespace orvanta {

// A check box that takes the whole width of its row: a click anywhere on the row
// toggles the flag, not only one on the box or its text.
class OptionRow : public QCheckBox {
    Q_OBJECT

public:
    explicit OptionRow(const QString& text, QWidget* parent = nullptr);

protected:
    bool hitButton(const QPoint& position) const override;
};

}  // namespace orvanta
