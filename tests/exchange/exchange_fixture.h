/*
 * Gives exchange tests a folder to work in, dialogs that answer from a script, and a clock that
 * stands still. A test queues an answer with pickFileWith or saveAs, runs the service under test,
 * then checks the written file or the dialog requests that were recorded. The answer has to be
 * queued before the service call that opens the dialog.
 */
#pragma once

#include "scripted_dialogs.h"
#include "services/loop_file/loop_file_reader.h"
#include "temp_dir.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace orvanta::test {

inline QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// A temp folder, scripted dialogs and a fixed clock: what every exchange test needs.
class ExchangeTest : public testing::Test {
protected:
    // Static, so that &fixedNow can be handed to a service as its clock. An export stamped with it
    // reads 2024-03-09T17:05:42.318Z.
    static std::chrono::system_clock::time_point fixedNow()
    {
        using namespace std::chrono;
        return sys_days{2024y / 3 / 9} + 17h + 5min + 42s + 318ms;
    }

    // Scripts the open-file dialog to pick a file holding bytes.
    QString pickFileWith(std::string_view name, std::string_view bytes)
    {
        const QString path = q(dir.write(name, bytes));
        dialogs.answer(path);
        return path;
    }

    // Scripts the save dialog to choose name in the temp folder.
    QString saveAs(std::string_view name)
    {
        const QString path = q(dir / name);
        dialogs.answer(path);
        return path;
    }

    LoopFileContent readWritten(std::string_view name) const
    {
        return readLoopFile(QByteArray::fromStdString(readFile(dir / name)));
    }

    void expectDialogs(const std::vector<ScriptedDialogs::Request>& expected) const
    {
        // The size check returns from this helper when it fails, so the loop never indexes past
        // the shorter list. The calling test still goes on.
        const auto& requests = dialogs.requests();
        ASSERT_EQ(requests.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(requests[i].kind, expected[i].kind) << "dialog " << i;
            EXPECT_EQ(requests[i].title, expected[i].title) << "dialog " << i;
            EXPECT_EQ(requests[i].extensions, expected[i].extensions) << "dialog " << i;
            EXPECT_EQ(requests[i].allowMultiple, expected[i].allowMultiple) << "dialog " << i;
            EXPECT_EQ(requests[i].proposedName, expected[i].proposedName) << "dialog " << i;
        }
    }

    // Base members are built before and destroyed after those of a derived fixture, so services
    // there can hold on to dialogs.
    TempDir dir;
    ScriptedDialogs dialogs;
};

struct ExpectedEntry {
    QString trackKey;
    double a;
    double b;
};

inline void expectEntries(const LoopFileContent& content, const std::vector<ExpectedEntry>& expected)
{
    // Points are compared with exact equality, without a tolerance, and a loop that is off fails
    // too.
    EXPECT_EQ(content.invalid, 0);
    ASSERT_EQ(content.validLoops.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(content.validLoops[i].trackKey, expected[i].trackKey) << "entry " << i;
        EXPECT_EQ(content.validLoops[i].loop.a, expected[i].a) << "entry " << i;
        EXPECT_EQ(content.validLoops[i].loop.b, expected[i].b) << "entry " << i;
        EXPECT_TRUE(content.validLoops[i].loop.enabled) << "entry " << i;
    }
}

}  // namespace orvanta::test
