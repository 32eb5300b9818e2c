#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// The native file dialogs. Every call is modal and spins a nested event loop, so a
// caller must check after it returns that its page or controller still exists.
// Cancel gives nullopt. Extensions are given without dots ("mp3").
//
// `startFolder` is the folder the dialog shows first. A caller without a folder of its
// own passes an empty one and leaves the choice to the dialogs (see QtDialogs).
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The chosen files' full paths in the dialog's order.
    virtual std::optional<QStringList> openFiles(const QString& title, const QString& startFolder,
                                                 const QStringList& extensions, bool allowMultiple) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) = 0;
    virtual std::optional<QString> saveFile(const QString& title, const QString& startFolder,
                                            const QString& proposedName, const QStringList& extensions) = 0;
};

}  // namespace orvanta
