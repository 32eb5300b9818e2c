#include "ui/widgets/steady_label.h"

#include <QEvent>

namespace orvanta {

void SteadyLabel::setSteadyText(const QString& text)
{
    setText(text);
    fit();
}

// Another font or style changes the size the text needs.
void SteadyLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

// Unchanged sizes leave the layout alone.
void SteadyLabel::fit()
{
    setFixedSize(sizeHint());
}

}  // namespace orvanta
