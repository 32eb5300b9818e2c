#pragma once

#include "ui/shortcuts/shortcut.h"

#include <vector>

class QDialog;
class QWidget;

namespace orvanta {

// Opens the overview of every shortcut, in German, above `parent`'s window: the
// window-wide ones first, then the keys that lists, buttons and fields handle. It is
// window-modal without blocking the caller, closes with "OK" or Escape and deletes
// itself when closed.
QDialog* openShortcutSheet(QWidget* parent, const std::vector<Shortcut>& shortcuts, const std::vector<KeyHint>& hints);

}  // namespace orvanta
