#pragma once

#include <QString>

namespace orvanta::test {

// Asks a window on an X display to close, as a window manager's close button does
// (WM_DELETE_WINDOW). False when the display cannot be opened.
bool requestWindowClose(const QString& displayName, unsigned long window);

}  // namespace orvanta::test
