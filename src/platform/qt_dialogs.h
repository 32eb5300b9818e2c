#pragma once

#include "platform/dialogs.h"

namespace orvanta {

// Dialogs through QFileDialog, parented to the application's active window.
class QtDialogs : public Dialogs {
public:
    std::optional<QStringList> openFiles(const QString& title, const QStringList& extensions,
                                         bool allowMultiple) override;
    std::optional<QString> chooseFolder(const QString& title) override;
    std::optional<QString> saveFile(const QString& title, const QString& proposedName,
                                    const QStringList& extensions) override;
};

}  // namespace orvanta
