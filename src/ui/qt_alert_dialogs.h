#pragma once

#include "ui/alert_dialogs.h"

namespace orvanta {

// Alert dialogs as message boxes over the application's active window.
class QtAlertDialogs : public AlertDialogs {
public:
    void showAlert(const QString& title, const QString& text) override;
};

}  // namespace orvanta
