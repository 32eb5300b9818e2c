/*
 * Shows a title and a text in a modal dialog with a single OK button. The dialog lives on the
 * stack and owns its labels, button and layout, so they all go when showAlert returns. That
 * happens only after the user has dismissed it.
 */
#include "ui/qt_alert_dialogs.h"

#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kInset = 24;
constexpr int kTitleGap = 16;
constexpr int kActionGap = 24;
constexpr int kMinimumWidth = 360;
constexpr int kMaximumWidth = 560;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Paths and messages from files are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

void QtAlertDialogs::showAlert(const QString& title, const QString& text)
{
    // Without an active window the parent is null and the dialog stands on its own.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(kMinimumWidth);
    dialog.setMaximumWidth(kMaximumWidth);

    auto* heading = plainLabel(title, &dialog);
    setTextRole(heading, TextRole::titleLarge);
    auto* body = plainLabel(text, &dialog);
    // Lets the user mark and copy a path or message.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    setButtonRole(ok, ButtonRole::text);
    // Return presses OK.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    column->addWidget(heading);
    column->addSpacing(kTitleGap);
    column->addWidget(body);
    column->addSpacing(kActionGap);
    auto* actions = new QHBoxLayout;
    // The stretch takes the free width and pushes OK to the right edge.
    actions->addStretch(1);
    actions->addWidget(ok);
    column->addLayout(actions);

    // Runs a nested event loop, so other events are still handled while the caller waits here.
    dialog.exec();
}

}  // namespace orvanta
