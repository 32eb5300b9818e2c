/*
 * Replaces modal dialogs with a queue of prepared answers. A test queues them with answer() or
 * cancel(), runs the code under test, then looks at requests() and scriptDone(). The three dialog
 * calls go through next(), which records the request, takes the front answer and runs its action;
 * the caller then turns the answer into its own return type.
 */
#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

namespace orvanta::test {

// A Dialogs fake that answers from a script and records every request. An answer may
// run an action first, as a real modal dialog would let the event loop run while it is
// open (a page closed or a controller disposed meanwhile).
class ScriptedDialogs : public Dialogs {
public:
    struct Request {
        enum Kind { openFiles, chooseFolder, saveFile } kind;
        QString title;
        QStringList extensions;
        bool allowMultiple = false;
        QString proposedName;
        QString startFolder;
    };

    using Answer = std::variant<std::nullopt_t, QString, QStringList>;

    void answer(Answer answer, std::function<void()> whileOpen = {})
    {
        script_.push_back({std::move(answer), std::move(whileOpen)});
    }
    void cancel() { answer(std::nullopt); }

    const std::vector<Request>& requests() const { return requests_; }
    bool scriptDone() const { return script_.empty(); }

    std::optional<QStringList> openFiles(const QString& title, const QString& startFolder,
                                         const QStringList& extensions, bool allowMultiple) override
    {
        // A single text counts as a list of one file, so a script need not wrap it.
        const Answer a = next({Request::openFiles, title, extensions, allowMultiple, {}, startFolder});
        if (const auto* many = std::get_if<QStringList>(&a))
            return *many;
        if (const auto* one = std::get_if<QString>(&a))
            return QStringList{*one};
        return std::nullopt;
    }

    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override
    {
        return single(next({Request::chooseFolder, title, {}, false, {}, startFolder}));
    }

    std::optional<QString> saveFile(const QString& title, const QString& startFolder, const QString& proposedName,
                                    const QStringList& extensions) override
    {
        return single(next({Request::saveFile, title, extensions, false, proposedName, startFolder}));
    }

private:
    struct Step {
        Answer answer;
        std::function<void()> whileOpen;
    };

    Answer next(Request request)
    {
        // Recorded before the script is checked, so an unexpected dialog still shows up in
        // requests().
        requests_.push_back(std::move(request));
        if (script_.empty())
            throw std::logic_error("ScriptedDialogs: a dialog opened that the test did not script");
        // The step leaves the queue before its action runs: an action that opens another dialog
        // then gets the next answer, and its request is recorded after this one.
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.whileOpen)
            step.whileOpen();
        return step.answer;
    }

    // A QStringList answer also gives nullopt here, so a list scripted for a folder or save dialog
    // looks like a cancelled one.
    static std::optional<QString> single(const Answer& a)
    {
        if (const auto* one = std::get_if<QString>(&a))
            return *one;
        return std::nullopt;
    }

    std::deque<Step> script_;
    std::vector<Request> requests_;
};

}  // namespace orvanta::test
