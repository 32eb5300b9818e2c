#pragma once

#include "platform/dialogs.h"

namespace orvanta::tool {

// The dialogs of the loop exchange, answered from the command line: the one input
// file for every open dialog, the output file for every save dialog.
class ArgumentDialogs : public Dialogs {
public:
    ArgumentDialogs(QString input, QString output) : _input(std::move(input)), _output(std::move(output)) {}

    std::optional<QStringList> openFiles(const QString&, const QString&, const QStringList&, bool) override
    {
        return _input.isEmpty() ? std::nullopt : std::optional(QStringList{_input});
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&, const QStringList&) override
    {
        return _output.isEmpty() ? std::nullopt : std::optional(_output);
    }

private:
    QString _input;
    QString _output;
};

}  // namespace orvanta::tool
