#include "ui/shortcuts/shortcut_dispatcher.h"

#include "ui/pages/player_page.h"
#include "ui/pages/slot_area.h"
#include "ui/shortcuts/shortcut_sheet.h"
#include "ui/shortcuts/shortcut_table.h"
#include "ui/widgets/slot_panel.h"
#include "ui/widgets/slot_track_list.h"
#include "utils/guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

namespace orvanta {

namespace {

bool isTextField(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The field in which a list's row is being renamed: Escape there drops the new name,
// which leaving the field would keep.
bool isItemEditor(const QWidget* widget)
{
    const QWidget* viewport = widget != nullptr ? widget->parentWidget() : nullptr;
    return viewport != nullptr && qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) != nullptr;
}

bool isPlain(const QKeyEvent& key, Qt::Key wanted)
{
    return key.key() == wanted && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Qt's way for a widget to keep a key that is also a shortcut: it accepts the
// ShortcutOverride event (the loop magnifier keeps A, B and the arrows this way).
bool takenByTheFocusedWidget(QWidget* focus, const QKeyEvent& key)
{
    if (focus == nullptr)
        return false;
    QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                       static_cast<quint16>(key.count()));
    override.ignore();
    QCoreApplication::sendEvent(focus, &override);
    return override.isAccepted();
}

}  // namespace

ShortcutDispatcher::ShortcutDispatcher(PlayerPage& page, std::vector<Shortcut> table)
    : QObject(&page), page_(page), table_(std::move(table)), actions_(page.controller()),
      target_{page.controller(), actions_,
              [this](int slot) { focusTrackList(slot); },
              [this] { showShortcutSheet(); }}
{
    QCoreApplication::instance()->installEventFilter(this);
}

// The list comes into view too: on a short window the slots lie below the controls.
void ShortcutDispatcher::focusTrackList(int slot)
{
    QWidget* list = page_.slotArea()->panel(slot)->trackList();
    list->setFocus(Qt::ShortcutFocusReason);
    page_.scrollArea()->ensureWidgetVisible(list, 0, 0);
}

void ShortcutDispatcher::showShortcutSheet()
{
    if (sheet_) {
        sheet_->raise();
        sheet_->activateWindow();
        return;
    }
    sheet_ = openShortcutSheet(&page_, table_, widgetKeyHints());
}

// A key press reaches the focused widget first, then its parents while nobody takes
// it; it is handled once, at the first of them: the focused widget, or the window
// when nothing on it has the focus.
bool ShortcutDispatcher::isForThePage(const QObject* receiver) const
{
    if (!page_.isVisible())
        return false;
    const QWidget* focus = page_.window()->focusWidget();
    if (focus == nullptr)
        return receiver == page_.window();
    return receiver == focus && (focus == &page_ || page_.isAncestorOf(focus));
}

bool ShortcutDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isForThePage(watched))
        return false;
    bool handled = false;
    guarded([&] { handled = handleKey(*static_cast<QKeyEvent*>(event)); });
    return handled;
}

bool ShortcutDispatcher::handleKey(QKeyEvent& key)
{
    QWidget* focus = page_.window()->focusWidget();
    const bool inTextField = isTextField(focus);
    if (inTextField && isPlain(key, Qt::Key_Escape) && !isItemEditor(focus)) {
        page_.setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(focus);
        button != nullptr && (isPlain(key, Qt::Key_Return) || isPlain(key, Qt::Key_Enter))) {
        if (!key.isAutoRepeat())
            button->animateClick();
        return true;
    }

    const Shortcut* shortcut = findShortcut(table_, key.keyCombination());
    if (shortcut == nullptr || takenByTheFocusedWidget(focus, key))
        return false;
    if (inTextField && shortcut->scope != ShortcutScope::everywhere)
        return false;
    if (shortcut->scope == ShortcutScope::outsideTextFieldsAndLists && qobject_cast<SlotTrackList*>(focus) != nullptr)
        return false;
    // A held key repeats only what is meant to go on while held; the rest is taken
    // quietly, so that the focused widget does not act on the repeats either.
    if (!key.isAutoRepeat() || shortcut->repeats)
        shortcut->run(target_);
    return true;
}

}  // namespace orvanta
