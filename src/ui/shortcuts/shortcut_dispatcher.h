#pragma once

#include "ui/controllers/player_actions.h"
#include "ui/shortcuts/shortcut.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QWidget;

namespace orvanta {

class PlayerPage;

// Runs the player page's shortcuts from anywhere on the page. It sees every key press
// before the focused widget does, so a focused button, check box or slider cannot eat
// Space or the arrows. While a text field has the focus, only the shortcuts meant for
// everywhere run, and Escape leaves the field (in a list row being renamed, Escape
// stays with the row and drops the new name). Return or Enter on a focused button or
// check box presses it, since Space, the usual key for that, plays and pauses.
// Nothing happens while another page, a menu or a dialog is in front.
class ShortcutDispatcher : public QObject {
    Q_OBJECT

public:
    // Listens to the whole application until the page goes away.
    ShortcutDispatcher(PlayerPage& page, std::vector<Shortcut> table);

    // The overview sheet, opened by F1; it closes by itself.
    void showShortcutSheet();
    QWidget* shortcutSheet() const { return sheet_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isForThePage(const QObject* receiver) const;
    bool handleKey(QKeyEvent& key);
    void focusTrackList(int slot);

    PlayerPage& page_;
    const std::vector<Shortcut> table_;
    PlayerActions actions_;
    ShortcutTarget target_;
    QPointer<QWidget> sheet_;
};

}  // namespace orvanta
