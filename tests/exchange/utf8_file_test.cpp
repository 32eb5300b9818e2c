#include "exchange_fixture.h"
#include "platform/read_error.h"
#include "platform/utf8_file.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using test::q;

// Every piece the reader hands out, joined; pieces of one to five bytes cut every
// multi-byte sequence somewhere.
QByteArray readInPieces(const QString& path, qsizetype pieceSize)
{
    Utf8FileReader reader(path, pieceSize);
    QByteArray text;
    for (QByteArrayView piece = reader.next(); !piece.isEmpty(); piece = reader.next())
        text += piece;
    return text;
}

constexpr qsizetype kPieceSizes[] = {1, 2, 3, 5, Utf8FileReader::kDefaultPieceSize};

TEST(Utf8File, ReadsValidTextWholeOrInPiecesAndKeepsAByteOrderMark)
{
    const test::TempDir dir;
    for (const char* text : {"", "{}", "\xef\xbb\xbf{}", "Übung ♪ 😀\n", "\xef\xbf\xbe", "\xc2\x80\xdf\xbf",
                             "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"}) {
        const auto path = dir.write("ok.json", text);
        for (qsizetype pieceSize : kPieceSizes)
            EXPECT_EQ(readInPieces(q(path), pieceSize), QByteArray(text)) << text << " in pieces of " << pieceSize;
        EXPECT_EQ(readUtf8Text(q(path)), QString::fromUtf8(text)) << text;
    }
}

TEST(Utf8File, APieceIsCheckedBeforeItIsHandedOut)
{
    const test::TempDir dir;
    Utf8FileReader reader(q(dir.write("late.json", "{}  \xff")), 2);
    EXPECT_EQ(reader.next(), QByteArrayView("{}"));
    EXPECT_EQ(reader.next(), QByteArrayView("  "));
    EXPECT_THROW(reader.next(), ReadError);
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
        for (qsizetype pieceSize : kPieceSizes)
            EXPECT_THROW(readInPieces(q(path), pieceSize), ReadError) << bytes << " in pieces of " << pieceSize;
        EXPECT_THROW(readUtf8Text(q(path)), ReadError) << bytes;
    }
}

// A reader sent back to the start after some pieces, one of them cutting a sequence,
// hands out the whole text again and nothing of what it held.
TEST(Utf8File, AReaderSentBackToItsStartReadsTheWholeTextAgain)
{
    const test::TempDir dir;
    const char* text = "Übung ♪ 😀 Ende";
    const auto path = dir.write("again.json", text);
    for (qsizetype pieceSize : {1, 2, 3, 5}) {
        Utf8FileReader reader(q(path), pieceSize);
        for (int piece = 0; piece < 3; ++piece)
            reader.next();
        reader.rewind();
        QByteArray again;
        for (QByteArrayView piece = reader.next(); !piece.isEmpty(); piece = reader.next())
            again += piece;
        EXPECT_EQ(again, QByteArray(text)) << "in pieces of " << pieceSize;
    }
}

TEST(Utf8File, AMissingFileOrAFolderIsAReadError)
{
    const test::TempDir dir;
    EXPECT_THROW(Utf8FileReader(q(dir / "fehlt.json")), ReadError);
    EXPECT_THROW(Utf8FileReader(q(dir.path())), ReadError);
    EXPECT_THROW(readUtf8Text(q(dir / "fehlt.json")), ReadError);
}

}  // namespace
}  // namespace orvanta
