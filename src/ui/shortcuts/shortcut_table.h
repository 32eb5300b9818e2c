#pragma once

#include "ui/shortcuts/shortcut.h"

#include <vector>

namespace orvanta {

// The window-wide shortcuts of the player page, one row each. The keys need no AltGr
// on a German keyboard; the modifiers follow the seek bar (Alt moves A, Shift moves B).
const std::vector<Shortcut>& playerShortcuts();

// The keys that widgets handle themselves, for the overview sheet.
const std::vector<KeyHint>& widgetKeyHints();

// The row for a pressed key: modifiers must match exactly (the keypad's own flag does
// not count). Null when no row has it.
const Shortcut* findShortcut(const std::vector<Shortcut>& table, QKeyCombination pressed);

}  // namespace orvanta
