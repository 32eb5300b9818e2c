/*
 * Lays out a page's top bar as one row in which the title takes the spare width, so that added
 * actions collect at the right in the order of the calls.
 */
#include "ui/widgets/app_bar.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"
#include "utils/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace orvanta {

namespace {

constexpr int kTitleInset = 16;
constexpr int kActionMargin = 8;
constexpr int kSpacing = 8;

}  // namespace

AppBar::AppBar(const QString& title, QWidget* parent)
    : QFrame(parent), row_(new QHBoxLayout(this)), title_(new QLabel(title, this))
{
    setSurfaceRole(this, SurfaceRole::appBar);
    setFixedHeight(kHeight);
    setTextRole(title_, TextRole::titleLarge);
    row_->setContentsMargins(kTitleInset, 0, kActionMargin, 0);
    row_->setSpacing(kSpacing);
    row_->addWidget(title_, 1);
}

QString AppBar::title() const
{
    return title_->text();
}

QToolButton* AppBar::addBackButton(std::function<void()> onBack)
{
    auto* back = new QToolButton(this);
    back->setIcon(backArrowIcon(appColors().onSurface));
    back->setIconSize(QSize(24, 24));
    back->setAccessibleName(QStringLiteral("Back"));
    // The callback moves into the connection and lives as long as it; an empty one makes the click
    // do nothing.
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        guarded([&] {
            if (onBack)
                onBack();
        });
    });
    // The wide left margin is meant for a leading title; with a button in front it shrinks from 16
    // to 8.
    row_->setContentsMargins(kActionMargin, 0, kActionMargin, 0);
    row_->insertWidget(0, back);
    return back;
}

void AppBar::addAction(QWidget* action)
{
    row_->addWidget(action);
}

}  // namespace orvanta
