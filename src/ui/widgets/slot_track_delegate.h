#pragma once

#include <QAbstractItemDelegate>

namespace orvanta {

// Paints one track row: the name on one line, cut with an ellipsis, 12 pixels from the
// sides and 10 from top and bottom; the selected row on the secondary-container colour.
class SlotTrackDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    static constexpr int kHorizontalMargin = 12;
    static constexpr int kVerticalMargin = 10;

    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace orvanta
