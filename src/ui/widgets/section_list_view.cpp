/*
 * Turns clicks and keys into calls of the pick and delete handlers and keeps the list only a few
 * rows high. A key can pass two stages: event() claims Home and End ahead of shortcuts, then
 * keyPressEvent() acts on Return, Enter and Delete and leaves the rest to QListView. Both stages
 * stand back during a rename.
 */
#include "ui/widgets/section_list_view.h"

#include "utils/guard.h"

#include <QKeyEvent>

#include <algorithm>

namespace orvanta {

namespace {

// Rows shown before the list scrolls: a handful of passages at a glance, and the
// page below stays within reach.
constexpr int kVisibleRows = 4;

bool isPlain(const QKeyEvent& key)
{
    // The keypad's own Enter, Home and End carry KeypadModifier, so it does not count as a
    // modifier here.
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

SectionListView::SectionListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("sections-list"));
    setAccessibleName(QStringLiteral("Abschnitte"));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    // Only the edit key opens the editor, so clicking a row can pick it without starting a rename.
    setEditTriggers(EditKeyPressed);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        guarded([&] {
            if (onPick_ && index.isValid())
                onPick_(index.row());
        });
    });
}

void SectionListView::renameCurrent()
{
    if (currentIndex().isValid()) {
        setFocus(Qt::OtherFocusReason);
        edit(currentIndex());
    }
}

QSize SectionListView::sizeHint() const
{
    // Without rows sizeHintForRow() gives -1, and the font height sets the row height instead.
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height() + 8);
    // Seven sections at 24 pixels with a frame of 1 give 4 * 24 + 2 = 98.
    const int rows = model() != nullptr ? std::clamp(model()->rowCount(), 1, kVisibleRows) : 1;
    return {QListView::sizeHint().width(), rows * rowHeight + 2 * frameWidth()};
}

bool SectionListView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !isRenaming()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isPlain(*key) && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            // Accepting the override makes Qt deliver the key as a normal key press instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void SectionListView::keyPressEvent(QKeyEvent* event)
{
    if (!isRenaming() && isPlain(*event)) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            askFor(onPick_);
            return;
        case Qt::Key_Delete:
            askFor(onDelete_);
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void SectionListView::askFor(const RowHandler& handler)
{
    if (handler && currentIndex().isValid())
        guarded([&] { handler(currentIndex().row()); });
}

}  // namespace orvanta
