/*
 * Runs the dump program on box files built here and compares its printed lines and exit code with
 * exact expectations. The frames come from the same writer the engine uses, so offsets and lengths
 * in the expected text follow from the encoding, and a change to the frame format shows up here.
 * The cases cover a file with a damaged tail, an empty file and a frame whose value cannot be
 * decoded.
 */
#include "box_test_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <sys/wait.h>

namespace tarnel::test {
namespace {

struct DumpResult {
    std::string output;
    int exitCode;
};

DumpResult dump(const std::filesystem::path& file)
{
    // The quotes keep a path with spaces in one piece, and 2>&1 puts error text into the compared
    // output too.
    const std::string command = std::string(TARNEL_DUMP_PATH) + " '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    DumpResult result{"", -1};
    std::array<char, 4096> buffer{};
    std::size_t read;
    // Reads to the end of the output before pclose, so the program can finish writing and output
    // longer than the buffer is still collected whole.
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), read);
    const int status = ::pclose(pipe);
    // A program ended by a signal has no exit code; -1 stands for that and matches no real one.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

using TarnelDump = BoxTest;

TEST_F(TarnelDump, PrintsEveryFrameAndTheSummary)
{
    // Six frames leave three live keys: "volume", 1 and 3. Two puts are superseded, the first
    // "volume" by the second and key 2 by its deletion; the deletion itself counts as neither live
    // nor superseded.
    Bytes file = encode({Frame::put("volume", 0.5), Frame::put(1, ValueMap{{"a", 1.5}, {"enabled", true}}),
                         Frame::put(2, Value::TextList{"x"}), Frame::deletion(2),
                         Frame::put("volume", std::numeric_limits<double>::quiet_NaN()),
                         Frame::put(3, ValueList{1, nullptr, -std::numeric_limits<double>::infinity()})});
    const std::size_t end = file.size();
    // One stray byte is too short even for a frame's four length bytes, so the unusable part
    // starts at end, which is 133 + 37 = 170. The exit code stays 0 all the same.
    file.push_back(0x07);
    writeFile("settings.tarnel", file);

    const DumpResult result = dump(path("settings.tarnel"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "{\"offset\":0,\"length\":25,\"key\":\"volume\",\"deleted\":false,\"value\":{\"double\":0.5}}\n"
              "{\"offset\":25,\"length\":47,\"key\":1,\"deleted\":false,\"value\":{\"map\":[[{\"text\":\"a\"},"
              "{\"double\":1.5}],[{\"text\":\"enabled\"},{\"bool\":true}]]}}\n"
              "{\"offset\":72,\"length\":23,\"key\":2,\"deleted\":false,\"value\":{\"textList\":[\"x\"]}}\n"
              "{\"offset\":95,\"length\":13,\"key\":2,\"deleted\":true}\n"
              "{\"offset\":108,\"length\":25,\"key\":\"volume\",\"deleted\":false,\"value\":{\"double\":\"NaN\"}}\n"
              "{\"offset\":133,\"length\":37,\"key\":3,\"deleted\":false,\"value\":{\"list\":[{\"int\":1},"
              "{\"null\":null},{\"double\":\"-Infinity\"}]}}\n"
              "{\"summary\":{\"frames\":6,\"live\":3,\"superseded\":2,\"unusableAt\":" +
                  std::to_string(end) + "}}\n");
    // Dumping must only read: the file keeps its bytes and no lock file is left beside it.
    EXPECT_EQ(contents("settings.tarnel"), asString(file));
    EXPECT_FALSE(std::filesystem::exists(path("settings.lock")));
}

TEST_F(TarnelDump, WholeFileHasNoUnusableOffset)
{
    writeFile("empty.tarnel", {});
    EXPECT_EQ(dump(path("empty.tarnel")).output,
              "{\"summary\":{\"frames\":0,\"live\":0,\"superseded\":0,\"unusableAt\":null}}\n");
}

TEST_F(TarnelDump, ReportsUndecodableFramesAndFails)
{
    Bytes bad = encode({Frame::put(1, 1)});
    // Four length bytes and a five-byte integer key put the value's type id at index 9, and 13 is
    // an id with no adapter.
    bad[9] = 13;
    resealFrame(bad);
    Bytes file = bad;
    const Bytes good = encode({Frame::put(2, true)});
    // A good frame after the bad one shows that the dump goes on at offset 22. The bad frame
    // counts among the frames but not as live, and makes the exit code 1.
    file.insert(file.end(), good.begin(), good.end());
    writeFile("box.tarnel", file);

    const DumpResult result = dump(path("box.tarnel"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "{\"offset\":0,\"length\":22,\"error\":\"TarnelError: Cannot read, unknown typeId: 13. Did you "
              "forget to register an adapter?\"}\n"
              "{\"offset\":22,\"length\":15,\"key\":2,\"deleted\":false,\"value\":{\"bool\":true}}\n"
              "{\"summary\":{\"frames\":2,\"live\":1,\"superseded\":0,\"unusableAt\":null}}\n");
}

}  // namespace
}  // namespace tarnel::test
