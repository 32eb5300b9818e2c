#include "exchange_fixture.h"
#include "platform/read_error.h"
#include "platform/utf8_file.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::q;

TEST(Utf8File, ReadsValidTextWholeAndKeepsAByteOrderMark)
{
    const test::TempDir dir;
    for (const char* text : {"", "{}", "\xef\xbb\xbf{}", "Übung ♪ 😀\n", "\xef\xbf\xbe", "\xc2\x80\xdf\xbf",
                             "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"}) {
        const auto path = dir.write("ok.json", text);
        EXPECT_EQ(readUtf8File(q(path)), QByteArray(text)) << text;
        EXPECT_EQ(readUtf8Text(q(path)), QString::fromUtf8(text)) << text;
    }
}

TEST(Utf8File, BytesThatAreNotUtf8AreAReadError)
{
    const test::TempDir dir;
    const char* cases[] = {
        "M\xe4rz.mp3",            // Windows-1252 umlaut
        "\xc0\xaf",               // overlong "/"
        "\xe0\x9f\xbf",           // overlong in three bytes
        "\xf0\x8f\xbf\xbf",       // overlong in four bytes
        "\xf5\x80\x80\x80",       // a lead byte no sequence has
        "\xe2\x28\xa1",           // a continuation byte missing in the middle
        "\xed\xa0\x80",           // a surrogate
        "\xf4\x90\x80\x80",       // beyond U+10FFFF
        "ok\xe2\x82",             // cut off at the end
        "\x80",                   // a lone continuation byte
    };
    for (const char* bytes : cases) {
        const auto path = dir.write("bad.csv", bytes);
        EXPECT_THROW(readUtf8File(q(path)), ReadError) << bytes;
        EXPECT_THROW(readUtf8Text(q(path)), ReadError) << bytes;
    }
}

TEST(Utf8File, AMissingFileOrAFolderIsAReadError)
{
    const test::TempDir dir;
    EXPECT_THROW(readUtf8File(q(dir / "fehlt.json")), ReadError);
    EXPECT_THROW(readUtf8File(q(dir.path())), ReadError);
    EXPECT_THROW(readUtf8Text(q(dir / "fehlt.json")), ReadError);
}

}  // namespace
}  // namespace orvanta
