/*
 * Publishes the player on a private D-Bus and operates it as a desktop's media controls would. A
 * call travels from the client connection over the bus to the service, from there to the
 * controller and on to the recorded audio engine; changes come back as signals that the recorder
 * collects. Both ends live in this thread, so nothing moves until the event loop runs, which
 * call() and settle() take care of. The tests compare the engine's calls, the properties read over
 * the bus and the announced changes.
 */
#include "../controller/controller_fixture.h"
#include "private_bus.h"
#include "signal_recorder.h"

#include "ui/desktop/mpris/media_player_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

// MPRIS prescribes this object path and the interface names; players differ in their bus name.
constexpr char kPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRoot[] = "org.mpris.MediaPlayer2";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";


// A map nested in a D-Bus reply arrives as a QDBusArgument that still has to be unpacked, while
// one that is already unpacked can be converted directly. Tests read Metadata both from replies
// and from signals, so both forms are accepted.
QVariantMap asMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Adds a published service to the controller fixture, with one bus connection for the player and
// one for its client. Two connections make the calls and signals really cross the bus although
// both belong to this process.
class MediaPlayerTest : public ControllerTest {
public:
    void SetUp() override
    {
        ControllerTest::SetUp();
        server = bus.connect(QStringLiteral("player"));
        client = bus.connect(QStringLiteral("client"));
        // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, so it has
        // to cope with a player that was never made.
        if (!server.isConnected() || !client.isConnected())
            GTEST_SKIP() << "needs dbus-daemon (scripts/setup.sh)";
        // The two window callbacks just count, so a test can tell that Raise and Quit each arrived
        // once.
        player = std::make_unique<MediaPlayerService>(
            *controller, MediaPlayerService::Window{[this] { ++raised; }, [this] { ++quit; }},
            QStringLiteral(ORVANTA_APP_ID));
        // Publishing comes before the signal connections because it settles the bus name they
        // listen to.
        ASSERT_TRUE(player->publish(server));
        for (const char* name : {"PropertiesChanged"})
            client.connect(player->serviceName(), QString::fromLatin1(kPath), QString::fromLatin1(kProperties),
                           QString::fromLatin1(name), &recorder,
                           SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        // The slot is found by its text signature, so its parameter type has to fit the signal:
        // the position is a 64-bit integer, hence qlonglong.
        client.connect(player->serviceName(), QString::fromLatin1(kPath), QString::fromLatin1(kPlayer),
                       QStringLiteral("Seeked"), &recorder, SLOT(seeked(qlonglong)));
    }

    void TearDown() override
    {
        // The service goes first, while its connection and the controller still exist. Dropping
        // the named connections afterwards lets the next test open new ones under the same names.
        player.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // A call through the bus, answered by this thread's event loop.
    QDBusMessage call(const char* interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(player->serviceName(), QString::fromLatin1(kPath),
                                                              QString::fromLatin1(interface), method);
        message.setArguments(arguments);
        // The call must not block: the service answers from this same thread, so a blocking call
        // would wait for a reply that cannot be produced.
        QDBusPendingCallWatcher watcher(client.asyncCall(message));
        QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
        // If the reply is already there, the finished signal will not come again, and waiting for
        // it would cost the full 5 s and fail.
        if (!watcher.isFinished()) {
            EXPECT_TRUE(finished.wait(5000)) << method.toStdString();
        }
        // The reply can arrive before the effects of the call do, so queued audio reports and
        // signals are let through before the caller looks at them.
        settle();
        return watcher.reply();
    }

    QVariant property(const char* interface, const char* name)
    {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"),
                                        {QString::fromLatin1(interface), QString::fromLatin1(name)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Get wraps the value in a D-Bus variant, which is taken off here. An error reply without
        // a usable value ends in an invalid QVariant, not in a read past the list.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Lets queued audio events, announcements and incoming signals through.
    void settle()
    {
        // One round is not enough: a flushed audio event can lead to an announcement, which then
        // needs the event loop to cross the bus and reach the recorder. Five rounds take about 100
        // ms.
        for (int round = 0; round < 5; ++round) {
            flush();
            QTest::qWait(20);
        }
    }

    // The properties the player last announced, merged.
    QVariantMap announced() const
    {
        // insert() replaces keys already present, so the newest value of a property wins. To judge
        // a single step, a test clears recorder.changes before it.
        QVariantMap merged;
        for (const QVariantMap& change : recorder.changes)
            merged.insert(change);
        return merged;
    }

    // The directory is declared before the bus that is built on it, so it is created first and
    // removed last.
    TempDir busDir;
    PrivateBus bus{busDir};
    // Placeholders without a bus behind them; SetUp puts the real connections in their place.
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    std::unique_ptr<MediaPlayerService> player;
    SignalRecorder recorder;
    int raised = 0;
    int quit = 0;
};

TEST_F(MediaPlayerTest, TheRootInterfaceNamesTheProgramAndItsDesktopEntry)
{
    EXPECT_EQ(player->serviceName(), QStringLiteral("org.mpris.MediaPlayer2.orvanta"));
    EXPECT_EQ(property(kRoot, "Identity").toString(), QStringLiteral("orvanta"));
    EXPECT_EQ(property(kRoot, "DesktopEntry").toString(), QStringLiteral(ORVANTA_APP_ID));
    EXPECT_TRUE(property(kRoot, "CanRaise").toBool());
    EXPECT_TRUE(property(kRoot, "CanQuit").toBool());
    EXPECT_FALSE(property(kRoot, "HasTrackList").toBool());
    EXPECT_TRUE(property(kRoot, "SupportedUriSchemes").toStringList().contains(QStringLiteral("file")));
    // The window is not touched by the service itself; both calls end in the callbacks from SetUp.
    call(kRoot, QStringLiteral("Raise"));
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(quit, 1);
}

TEST_F(MediaPlayerTest, ASecondPlayerOnTheBusTakesTheInstanceName)
{
    QDBusConnection other = bus.connect(QStringLiteral("other"));
    {
        // The service from SetUp still owns the plain name, so this one has to fall back to the
        // name with the process id. The inner block destroys it before its connection is dropped.
        MediaPlayerService second(*controller, {}, QStringLiteral(ORVANTA_APP_ID));
        ASSERT_TRUE(second.publish(other));
        EXPECT_EQ(second.serviceName(),
                  QStringLiteral("org.mpris.MediaPlayer2.orvanta.instance%1").arg(QCoreApplication::applicationPid()));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(MediaPlayerTest, WithoutABusThePlayerIsNotPublishedAndWorksOn)
{
    MediaPlayerService unpublished(*controller, {}, QStringLiteral(ORVANTA_APP_ID));
    // No connection was opened under this name, so publish() reports false. The service stays
    // usable all the same, and playPause() reaches the controller without a bus.
    EXPECT_FALSE(unpublished.publish(QDBusConnection(QStringLiteral("never connected"))));
    loadOneTrack();
    unpublished.playPause();
    flush();
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::playing);
}

TEST_F(MediaPlayerTest, TheLoadedTrackAndThePlayStateAreAnnouncedAndCallsDriveThePlayer)
{
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
    EXPECT_FALSE(property(kPlayer, "CanPlay").toBool());
    // Without a track the metadata carries the object path MPRIS reserves for "no track", so
    // clients still find a valid id.
    EXPECT_EQ(asMap(property(kPlayer, "Metadata")).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    call(kPlayer, QStringLiteral("PlayPause"));
    EXPECT_TRUE(audio->calls.isEmpty()) << "nothing to play";

    const TrackItemPtr track = loadOneTrack(seconds(185));
    settle();
    // Taken from the signals and not from Get, which shows that loading a track announces the new
    // state unasked.
    QVariantMap state = announced();
    const QVariantMap metadata = asMap(state.value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("song.mp3"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(track->path).toString());
    // MPRIS counts time in microseconds, so 185 s become 185,000,000.
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 185'000'000);
    EXPECT_TRUE(state.value(QStringLiteral("CanPlay")).toBool());
    EXPECT_TRUE(state.value(QStringLiteral("CanSeek")).toBool());
    EXPECT_FALSE(state.contains(QStringLiteral("Position"))) << "Position is never announced";

    struct Step {
        const char* method;
        const char* status;
        QStringList calls;
    };
    // The steps start from Stopped and build on each other. An empty list means that the state
    // already fits: a second Play or a Pause while paused must not reach the engine.
    const Step steps[] = {
        {"Play", "Playing", {"resume"}},      {"Play", "Playing", {}},         {"PlayPause", "Paused", {"pause"}},
        {"Pause", "Paused", {}},              {"PlayPause", "Playing", {"resume"}}, {"Stop", "Stopped", {"stop"}},
    };
    for (const Step& step : steps) {
        audio->calls.clear();
        // Clearing the changes keeps an announcement from an earlier step from passing for one of
        // this step.
        recorder.changes.clear();
        call(kPlayer, QString::fromLatin1(step.method));
        EXPECT_EQ(audio->calls, step.calls) << step.method;
        EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), QString::fromLatin1(step.status)) << step.method;
        // A step that changes nothing need not announce anything, so the signal is checked just
        // for steps that reach the engine.
        if (!step.calls.isEmpty()) {
            EXPECT_EQ(announced().value(QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(step.status))
                << step.method << ": announced";
        }
    }
}

TEST_F(MediaPlayerTest, PositionsMoveOnlyForTheLoadedTrackAndEveryJumpIsSeeked)
{
    loadOneTrack(seconds(185));
    settle();
    // The id is read back from the bus as a client would do it, because SetPosition has to name
    // the track it means.
    const QString id = asMap(property(kPlayer, "Metadata")).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    audio->calls.clear();

    // Two requests that must be dropped: the first names a track that is not loaded, the second
    // asks for 200 s in a track of 185 s.
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath("/org/orvanta/track/999")), 5'000'000LL});
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(id)), 200'000'000LL});
    EXPECT_TRUE(audio->calls.isEmpty()) << "another track's id, or beyond the end";
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(id)), 42'000'000LL});
    // Seek is relative: 42 s minus 50 s would be below zero and is held at 0, and 10 s more then
    // gives 10 s. The bus counts microseconds, the recorded calls milliseconds.
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-50'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(10'000'000)});
    EXPECT_EQ(audio->calls, (QStringList{"seek 42000ms", "seek 0ms", "seek 10000ms"}));
    EXPECT_EQ(property(kPlayer, "Position").toLongLong(), 10'000'000);

    // Back to A: the audio's own turn at B, then the controller's jump from beyond B.
    controller->updateLoop(2.0, 8.0, true);
    controller->play();
    flush();
    // wrap() reports a jump the engine made by itself. The later report of 8.1 s lies beyond B at
    // 8 s, so there the controller has to jump. Settling in between keeps the two apart.
    audio->wrap();
    audio->reportPosition(milliseconds(2'010));
    settle();
    audio->reportPosition(milliseconds(8'100));
    settle();
    // The first three entries are the accepted requests from above; the last two are the returns
    // to A at 2 s, one by the engine and one by the controller. The dropped requests leave no
    // entry.
    EXPECT_EQ(recorder.seeks, (std::vector<qlonglong>{42'000'000, 0, 10'000'000, 2'000'000, 2'000'000}));
}

TEST_F(MediaPlayerTest, VolumeAndTheNeighbourTracksGoThroughTheController)
{
    // Set expects the value wrapped in a variant, so the number goes in as a QDBusVariant. It
    // passes through the controller, which is why storage has it as well.
    QDBusMessage set = call(kProperties, QStringLiteral("Set"),
                            {QString::fromLatin1(kPlayer), QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_EQ(controller->volume.value(), 0.25);
    EXPECT_EQ(storage.getVolume(), 0.25);
    EXPECT_EQ(announced().value(QStringLiteral("Volume")).toDouble(), 0.25);
    call(kProperties, QStringLiteral("Set"),
         {QString::fromLatin1(kPlayer), QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(-3.0))});
    EXPECT_EQ(controller->volume.value(), 0.0) << "held within 0..1";

    // With two files the ends of the list are easy to see: a.mp3 has no previous track, b.mp3 has
    // no next one, and each move must announce both flags anew.
    fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->selectTrack(0, 1);
    settle();
    EXPECT_TRUE(announced().value(QStringLiteral("CanGoNext")).toBool());
    EXPECT_FALSE(property(kPlayer, "CanGoPrevious").toBool());
    call(kPlayer, QStringLiteral("Next"));
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("b.mp3"));
    EXPECT_FALSE(announced().value(QStringLiteral("CanGoNext")).toBool());
    EXPECT_TRUE(announced().value(QStringLiteral("CanGoPrevious")).toBool());
    call(kPlayer, QStringLiteral("Previous"));
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("a.mp3"));
}

// The rate is the loaded track's tempo: set over the bus it changes the tempo as the
// page's tempo controls do, remembered for the track, and a tempo changed elsewhere is
// announced.
TEST_F(MediaPlayerTest, TheRateIsTheLoadedTracksTempo)
{
    // Returns the reply so that the steps below can also check that an odd value is answered
    // normally and not with a D-Bus error.
    const auto setRate = [&](double rate) {
        return call(kProperties, QStringLiteral("Set"),
                    {QString::fromLatin1(kPlayer), QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(rate))});
    };
    EXPECT_DOUBLE_EQ(property(kPlayer, "MinimumRate").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(property(kPlayer, "MaximumRate").toDouble(), 2.0);
    // The tempo belongs to a track, so with none loaded the request is answered but the rate stays
    // at 1.0.
    setRate(0.5);
    EXPECT_DOUBLE_EQ(property(kPlayer, "Rate").toDouble(), 1.0) << "without a track nothing changes";

    const TrackItemPtr track = loadOneTrack(seconds(185));
    settle();
    // The steps build on each other. A rate is rounded to hundredths, 0.803 to 0.8, and held
    // between 0.25 and 2.0. The last two keep the 0.25 of the step before: infinity is ignored
    // like a value that is not a number, since holding it within the range would give 2.0.
    const struct {
        const char* name;
        double rate;
        double speed;
    } steps[] = {
        {"a rate in the range", 0.75, 0.75},
        {"to the nearest step", 0.803, 0.8},
        {"above the range", 3.0, 2.0},
        {"below the range", 0.1, 0.25},
        {"not a number", std::nan(""), 0.25},
        {"infinite", std::numeric_limits<double>::infinity(), 0.25},
    };
    for (const auto& step : steps) {
        const QDBusMessage reply = setRate(step.rate);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << step.name << ": " << reply.errorMessage().toStdString();
        EXPECT_DOUBLE_EQ(controller->tempo.value().speed, step.speed) << step.name;
        EXPECT_DOUBLE_EQ(property(kPlayer, "Rate").toDouble(), step.speed) << step.name;
    }
    EXPECT_DOUBLE_EQ(storage.getTrackTempoIgnoringSlot(track->key).speed, 0.25) << "remembered for the track";

    // The earlier rates were announced too, so they are dropped before the change made through the
    // controller: 0.25 plus 5 % gives 0.3.
    recorder.changes.clear();
    controller->changeTempoBy(5);
    settle();
    EXPECT_DOUBLE_EQ(announced().value(QStringLiteral("Rate")).toDouble(), 0.3) << "a change elsewhere is announced";

    // The track has to be playing first, otherwise a rate of 0 would have nothing to pause.
    call(kPlayer, QStringLiteral("Play"));
    audio->calls.clear();
    // Zero is handled before the range applies. Held to the lowest speed it would become 0.25 and
    // overwrite the track's tempo of 0.3; instead a single pause goes to the engine.
    setRate(0.0);
    EXPECT_EQ(audio->calls, QStringList{"pause"}) << "a rate of 0 pauses";
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Paused"));
    EXPECT_DOUBLE_EQ(controller->tempo.value().speed, 0.3) << "and keeps the tempo";
}

}  // namespace
}  // namespace orvanta::test
