#pragma once

#include "ui/alert_dialogs.h"

#include <QString>

#include <functional>
#include <vector>

namespace orvanta::test {

// Alert dialogs that record what would have been shown. An action may run while an
// alert is "open", as the nested event loop of a real one would let it.
class ScriptedAlerts : public AlertDialogs {
public:
    struct Alert {
        QString title;
        QString text;
    };

    std::vector<Alert> shown;
    std::function<void()> whileOpen;

    void showAlert(const QString& title, const QString& text) override
    {
        shown.push_back({title, text});
        if (whileOpen)
            whileOpen();
    }
};

}  // namespace orvanta::test
