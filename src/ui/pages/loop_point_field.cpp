#include "ui/pages/loop_point_field.h"

#include "ui/theme_colors.h"
#include "utils/guard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The label sits on the outline's top edge: half of it above the field.
constexpr int kLabelRise = 8;
constexpr int kLabelIndent = 8;
constexpr int kLabelPadding = 4;
constexpr int kLabelPixelSize = 12;

}  // namespace

LoopPointField::LoopPointField(const QString& label, const QString& initialText, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(initialText, this)), label_(new QLabel(label, this))
{
    edit_->installEventFilter(this);
    edit_->setAccessibleName(label);

    QFont small = label_->font();
    small.setPixelSize(kLabelPixelSize);
    label_->setFont(small);
    label_->setContentsMargins(kLabelPadding, 0, kLabelPadding, 0);
    // The label hides the outline behind it with the card's colour.
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, appColors().surfaceContainerLow);
    palette.setColor(QPalette::WindowText, appColors().onSurfaceVariant);
    label_->setPalette(palette);
    label_->setAutoFillBackground(true);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The field's height follows the edit's, whatever style it gets when it is shown.
    // The room for the label is kept below the edit as well, so that the outline stays
    // centred on the buttons in the same row.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kLabelRise, 0, kLabelRise);
    column->addWidget(edit_);
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusProxy(edit_);
}

void LoopPointField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label_->adjustSize();
    label_->move(kLabelIndent, kLabelRise - label_->height() / 2);
    label_->raise();
}

QString LoopPointField::secondsText(double seconds)
{
    QString text = QString::number(seconds, 'f', 3);
    if (!text.contains(QLatin1Char('.')))
        return text;  // not a number, or infinite
    while (text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.'))
        text.chop(1);
    return text;
}

QString LoopPointField::label() const
{
    return label_->text();
}

QString LoopPointField::text() const
{
    return edit_->text();
}

void LoopPointField::setTextIfDifferent(const QString& text)
{
    if (edit_->text() != text)
        edit_->setText(text);
}

void LoopPointField::setOnSubmit(std::function<void(const QString&)> handler)
{
    onSubmit_ = std::move(handler);
}

namespace {

// The main Return key and the keypad's Enter.
bool isSubmitKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

bool LoopPointField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && isSubmitKey(event)) {
        guarded([this] {
            if (onSubmit_)
                onSubmit_(edit_->text());
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvanta
