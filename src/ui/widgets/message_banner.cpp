/*
 * Shows a text beside an OK button and passes a click on that button to one replaceable handler.
 * The text lives in the label alone, so setText and text go straight to it.
 */
#include "ui/widgets/message_banner.h"

#include "ui/theme.h"
#include "utils/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvanta {

MessageBanner::MessageBanner(QWidget* parent)
    : QFrame(parent), text_(new QLabel(this)), ok_(new QPushButton(QStringLiteral("OK"), this))
{
    setSurfaceRole(this, SurfaceRole::banner);
    text_->setWordWrap(true);
    // Plain text makes any markup in a message appear literally instead of being rendered.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setButtonRole(ok_, ButtonRole::text);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(16);
    row->addWidget(text_, 1);
    row->addWidget(ok_, 0, Qt::AlignVCenter);

    connect(ok_, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The handler is looked up at each click, so it can be set or replaced after
            // construction; without one the click does nothing.
            if (onConfirm_)
                onConfirm_();
        });
    });
}

void MessageBanner::setText(const QString& text)
{
    text_->setText(text);
}

QString MessageBanner::text() const
{
    return text_->text();
}

void MessageBanner::setOnConfirm(std::function<void()> handler)
{
    onConfirm_ = std::move(handler);
}

}  // namespace orvanta
