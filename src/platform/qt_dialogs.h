#pragma once

#include "platform/dialogs.h"

namespace orvanta {

// Dialogs through QFileDialog, parented to the application's active window.
//
// A dialog asked without a start folder (the loop exchange, the converters, the
// practice log's export) opens where the last such dialog was answered during this
// run, at first in `firstFolder`: what is exported, converted and imported again tends
// to live in one place. Dialogs given a start folder open there and change nothing.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QString firstFolder);

    std::optional<QStringList> openFiles(const QString& title, const QString& startFolder,
                                         const QStringList& extensions, bool allowMultiple) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> saveFile(const QString& title, const QString& startFolder, const QString& proposedName,
                                    const QStringList& extensions) override;

private:
    QString opensIn(const QString& startFolder) const;
    // Remembers where an answer to a dialog without a start folder of its own lies.
    void remember(const QString& startFolder, const QString& answeredFolder);

    QString lastFolder_;
};

}  // namespace orvanta
