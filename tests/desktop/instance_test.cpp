/*
 * Checks how a second start of the program hands its file paths to the instance already running.
 * The message tests feed bytes straight into the reader, which reports incomplete, complete or
 * invalid. The socket tests then run a real server on a path in a temporary directory and let a
 * client or a stranger talk to it. The server needs this thread's event loop, so the client that
 * waits for its answer runs in a thread of its own.
 */
#include "temp_dir.h"

#include "platform/instance/instance_client.h"
#include "platform/instance/instance_message.h"
#include "platform/instance/instance_server.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvanta::test {
namespace {

// Builds a message by hand: the greeting line, the body's length as four big-endian bytes, then
// the body. The three bytes of "/a\0" give the length 00 00 00 03; passing length makes the header
// disagree with the body.
QByteArray framed(const QByteArray& body, std::optional<quint32> length = std::nullopt)
{
    char bytes[4];
    qToBigEndian(length.value_or(static_cast<quint32>(body.size())), bytes);
    return QByteArray("orvanta-open 1\n") + QByteArray(bytes, 4) + body;
}

TEST(InstanceMessage, RoundTripsPathsThatNeedUtf8)
{
    const QStringList paths{QStringLiteral("/home/anna/Übung/Étude 1.mp3"), QStringLiteral("/tmp/a b.flac")};
    InstanceMessageReader reader;
    const QByteArray message = encodeInstanceMessage(paths);
    // Byte by byte, as a slow socket may deliver it.
    for (qsizetype i = 0; i + 1 < message.size(); ++i)
        ASSERT_EQ(reader.add(message.sliced(i, 1)), InstanceMessageReader::State::incomplete) << i;
    // The loop stops one byte short, so each shorter beginning has been reported as incomplete,
    // and this last byte alone completes the message.
    ASSERT_EQ(reader.add(message.right(1)), InstanceMessageReader::State::complete);
    EXPECT_EQ(reader.paths(), paths);

    // A start without files sends an empty list, which is a complete message and not an error.
    InstanceMessageReader none;
    EXPECT_EQ(none.add(encodeInstanceMessage({})), InstanceMessageReader::State::complete);
    EXPECT_TRUE(none.paths().isEmpty());
}

TEST(InstanceMessage, RejectsWhatNoOrvantaSends)
{
    // The loop runs up to and including the limit, which gives one path too many. The explicit
    // size 2 keeps the zero byte that ends a path; as a plain C string it would be cut off.
    QByteArray tooManyPaths;
    for (qsizetype i = 0; i <= kMaxInstancePaths; ++i)
        tooManyPaths.append("a\0", 2);
    // The sizes are given because the bodies contain zero bytes. The length beyond the limit comes
    // with no body, so the reader must refuse it from the header alone and not wait for the bytes.
    const std::pair<const char*, QByteArray> cases[] = {
        {"another program's greeting", QByteArray("GET / HTTP/1.1\r\n")},
        {"a length beyond the limit", framed({}, static_cast<quint32>(kMaxInstanceMessageBytes + 1))},
        {"bytes after the message", framed(QByteArray("/a\0", 3)) + "x"},
        {"a path without its end", framed(QByteArray("/a\0/b", 5))},
        {"an empty path", framed(QByteArray("\0", 1))},
        {"not UTF-8", framed(QByteArray("/\xff\xfe\0", 4))},
        {"too many paths", framed(tooManyPaths)},
    };
    for (const auto& [name, bytes] : cases) {
        InstanceMessageReader reader;
        EXPECT_EQ(reader.add(bytes), InstanceMessageReader::State::invalid) << name;
    }
}

TEST(Instance, ALaterStartHandsItsPathsOverAndGetsTheAnswer)
{
    TempDir dir;
    const QString socketPath = QString::fromStdString((dir / "orvanta.socket").string());
    InstanceServer server;
    ASSERT_TRUE(server.listen(socketPath)) << server.errorString().toStdString();
    QSignalSpy requested(&server, &InstanceServer::requested);

    // The later start runs in its own thread, as it would in its own process, while
    // this event loop serves the running instance.
    std::atomic<bool> handed = false;
    // Written by the other thread and polled here, hence atomic.
    std::atomic<bool> ended = false;
    std::thread laterStart([&] {
        handed = handToRunningInstance(socketPath, {QStringLiteral("/m/ä.mp3")});
        ended = true;
    });
    EXPECT_TRUE(requested.wait(5000));
    // The request may be announced before the client has its answer. Joining at once could block
    // the event loop that the answer depends on, so the loop keeps running until the thread has
    // ended, for about 10 s at most.
    for (int waited = 0; waited < 10'000 && !ended; waited += 10)
        QTest::qWait(10);
    laterStart.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(requested.at(0).at(0).toStringList(), QStringList{QStringLiteral("/m/ä.mp3")});
}

TEST(Instance, NobodyListeningMeansThisStartIsTheOne)
{
    TempDir dir;
    // With no server at the path the call returns false, and the caller goes on as the running
    // instance.
    EXPECT_FALSE(handToRunningInstance(QString::fromStdString((dir / "none.socket").string()), {}));
}

TEST(Instance, ASocketLeftBehindIsReplacedAndGarbageGetsNoAnswer)
{
    TempDir dir;
    const QString socketPath = QString::fromStdString((dir / "orvanta.socket").string());
    {
        InstanceServer gone;
        ASSERT_TRUE(gone.listen(socketPath));
    }
    // The first server is already destroyed here. A plain file now takes its place at the path,
    // and listen() has to replace it instead of failing.
    dir.write("orvanta.socket", "left behind");
    InstanceServer server;
    ASSERT_TRUE(server.listen(socketPath)) << server.errorString().toStdString();
    QSignalSpy requested(&server, &InstanceServer::requested);

    QLocalSocket stranger;
    stranger.connectToServer(socketPath);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("GET / HTTP/1.1\r\n\r\n");
    QSignalSpy closed(&stranger, &QLocalSocket::disconnected);
    ASSERT_TRUE(closed.wait(5000));
    // The stranger is disconnected without a single byte in reply, and its text does not show up
    // as a request.
    EXPECT_EQ(stranger.bytesAvailable(), 0);
    EXPECT_EQ(requested.count(), 0);
}

}  // namespace
}  // namespace orvanta::test
