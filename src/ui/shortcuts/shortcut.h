#pragma once

#include <QKeyCombination>
#include <QString>

#include <functional>

namespace orvanta {

class PlayerActions;
class PlayerController;

// What a shortcut acts on: the controller (through the shared actions, as the media
// keys do) and the two things that only the window can do.
struct ShortcutTarget {
    PlayerController& controller;
    PlayerActions& actions;
    std::function<void(int slot)> focusTrackList;
    std::function<void()> showShortcutSheet;
};

// Where a shortcut is inactive, so that the focused widget gets the key instead.
enum class ShortcutScope {
    everywhere,
    outsideTextFields,
    // Also not while a track list has the focus: the list moves with the key.
    outsideTextFieldsAndLists,
};

// One row of the shortcut table: the key with its modifiers, its German name and
// effect for the overview sheet, where it is inactive, whether a held key repeats it,
// and what it does.
struct Shortcut {
    QKeyCombination keys;
    QString keyText;
    QString description;
    ShortcutScope scope = ShortcutScope::outsideTextFields;
    bool repeats = false;
    std::function<void(ShortcutTarget&)> run;
};

// A line of the overview sheet for a key that a widget handles itself.
struct KeyHint {
    QString keyText;
    QString description;
};

}  // namespace orvanta
