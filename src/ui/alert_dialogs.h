#pragma once

#include <QString>

namespace orvanta {

// Modal alert dialogs: a title, a text and a single "OK" button that closes the dialog.
// A call returns once the user has closed it; meanwhile a nested event loop runs, so the
// caller must check afterwards that its page still exists.
class AlertDialogs {
public:
    virtual ~AlertDialogs() = default;

    virtual void showAlert(const QString& title, const QString& text) = 0;
};

}  // namespace orvanta
