/*
 * Widens a check box to its row and makes the whole rectangle clickable.
 */
#include "ui/widgets/option_row.h"

namespace orvanta {

OptionRow::OptionRow(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // Only the horizontal policy changes; the height keeps the check box's own.
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
}

bool OptionRow::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

}  // namespace orvanta
