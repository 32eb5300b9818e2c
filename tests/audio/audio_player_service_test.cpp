/*
 * Checks how AudioPlayerService passes calls down to an AudioComponent and brings its signals back
 * as streams. The first part puts the service on a fake that writes calls down and lets the test
 * emit signals, so order, failures and timing can be set at will. The service holds events back
 * until the event loop runs, apart from positions of displayed frames with nothing waiting before
 * them; the rigs therefore process events before handing out what was delivered. The last part
 * repeats the edge cases with a real AudioEngine whose output the test pulls.
 */
#include "services/audio_player_service.h"
#include "engine_rig.h"
#include "audio_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using test::chirp;

// Writes every call down; the call named in `failing` throws, and `during`
// runs inside every call (to emit events from within an operation).
class FakeComponent : public AudioComponent {
public:
    // Each override turns its arguments into text that starts with the name of the method. Tests
    // compare this text and select the failing call by its beginning, so a change of wording here
    // affects both.
    void setVolume(double volume) override { record(QString("setVolume %1").arg(volume)); }
    void stop() override { record("stop"); }
    void setSource(const QString& path) override { record("setSource " + path); }
    void resume() override { record("resume"); }
    void pause() override { record("pause"); }
    void seek(microseconds position) override { record(QString("seek %1").arg(position.count())); }
    void setTempo(const TempoSetting& tempo) override { record(QString("setTempo %1 %2").arg(tempo.speed).arg(tempo.pitch)); }
    void setTempoAtNextWrap(const TempoSetting& tempo) override
    {
        record(QString("setTempoAtNextWrap %1 %2").arg(tempo.speed).arg(tempo.pitch));
    }
    void dispose() override { record("dispose"); }
    void setPassGaps(const PassGaps& gaps) override
    {
        record(QString("setPassGaps %1@%2 %3 rest %4")
                   .arg(gaps.countInClicks)
                   .arg(gaps.countInBpm)
                   .arg(gaps.countInEveryPass ? "every" : "first")
                   .arg(gaps.restSeconds));
    }
    void pauseAtNextWrap(bool on) override { record(QString("pauseAtNextWrap %1").arg(on ? "on" : "off")); }
    bool reportingFrame() const override { return frame; }
    void setLoopRegion(const std::optional<LoopBounds>& region) override
    {
        // An open end is written as -1, so a region from 2.5 without B reads "setLoopRegion
        // 2.5..-1".
        record(!region ? QString("setLoopRegion none")
                       : QString("setLoopRegion %1..%2").arg(region->a).arg(region->b ? *region->b : -1.0));
    }

    QStringList calls;
    QString failing;
    std::function<void()> during;
    bool frame = false;  // the positions emitted are displayed frames' reports

private:
    // The order matters: the call is noted first, then `during` runs, and the throw comes last. A
    // failing call thus still appears in `calls`, and `during` can look at calls.last() to see
    // which call it is in. The match is by prefix, so "pause" would also make pauseAtNextWrap
    // fail.
    void record(const QString& call)
    {
        calls << call;
        if (during)
            during();
        if (!failing.isEmpty() && call.startsWith(failing))
            throw AudioError(("cannot " + call).toStdString());
    }
};

// Indexed by the numeric value of PassGap, so the names must stay in the order of its enumerators.
const char* const gapNames[] = {"none", "countIn", "rest"};

// A service on a fake component, with everything its three streams deliver
// written down in order.
struct ServiceRig {
    // The pointer is stored before the service takes ownership of the fake. This relies on
    // `component` being declared before `service`, as members are initialised in the order of
    // declaration.
    ServiceRig() : component(new FakeComponent), service(std::unique_ptr<AudioComponent>(component))
    {
        QObject::connect(&service, &AudioPlayerService::positionStream,
                         [this](microseconds position) { delivered << QString("position %1").arg(position.count()); });
        // A missing duration is written as -1 to tell it apart from a length of zero.
        QObject::connect(&service, &AudioPlayerService::durationStream, [this](std::optional<microseconds> duration) {
            delivered << QString("duration %1").arg(duration ? duration->count() : -1);
        });
        QObject::connect(&service, &AudioPlayerService::playbackStateStream,
                         [this](AudioPlaybackState state) { delivered << toString(state); });
        QObject::connect(&service, &AudioPlayerService::loopWrapStream, [this] { delivered << "wrapped"; });
        QObject::connect(&service, &AudioPlayerService::passGapStream,
                         [this](PassGap gap) { delivered << QString("gap ") + gapNames[static_cast<int>(gap)]; });
    }

    // Lets the queued deliveries run.
    QStringList deliver()
    {
        QCoreApplication::processEvents();
        // Swapping empties the list for the next step, so each call returns just what arrived
        // since the one before.
        QStringList taken;
        taken.swap(delivered);
        return taken;
    }

    FakeComponent* component;
    AudioPlayerService service;
    QStringList delivered;
};

TEST(AudioPlaybackState, IndexOrderAndPrintableForm)
{
    // Pins the numeric values and the printed names, so that reordering or renaming the states
    // does not go unnoticed.
    EXPECT_EQ(static_cast<int>(AudioPlaybackState::stopped), 0);
    EXPECT_EQ(static_cast<int>(AudioPlaybackState::playing), 1);
    EXPECT_EQ(static_cast<int>(AudioPlaybackState::paused), 2);
    EXPECT_EQ(toString(AudioPlaybackState::stopped), "AudioPlaybackState.stopped");
    EXPECT_EQ(toString(AudioPlaybackState::playing), "AudioPlaybackState.playing");
    EXPECT_EQ(toString(AudioPlaybackState::paused), "AudioPlaybackState.paused");
}

TEST(AudioPlayerService, MapsTheComponentsStatesAndCompletion)
{
    ServiceRig rig;
    emit rig.component->stateChanged(PlayerState::playing);
    emit rig.component->stateChanged(PlayerState::paused);
    emit rig.component->stateChanged(PlayerState::stopped);
    // The completed state and the completed signal each give a stopped, so the end of a track
    // yields two of them. Disposed maps to stopped as well, which makes six deliveries for six
    // signals.
    emit rig.component->stateChanged(PlayerState::completed);
    emit rig.component->completed();
    emit rig.component->stateChanged(PlayerState::disposed);
    EXPECT_EQ(rig.deliver(),
              (QStringList{"AudioPlaybackState.playing", "AudioPlaybackState.paused", "AudioPlaybackState.stopped",
                           "AudioPlaybackState.stopped", "AudioPlaybackState.stopped", "AudioPlaybackState.stopped"}));
}

TEST(AudioPlayerService, ForwardsPositionsDurationsWrapsAndGapsUnchangedInOneOrder)
{
    ServiceRig rig;
    // The signals of different streams are mixed on purpose: the recorder writes them into one
    // list, which shows that their order holds across streams and not just within each one. Times
    // stay in microseconds.
    emit rig.component->positionChanged(1'234'000us);
    emit rig.component->durationChanged(185'000'000us);
    emit rig.component->passGapChanged(PassGap::countIn);
    emit rig.component->stateChanged(PlayerState::playing);
    emit rig.component->positionChanged(1'000'000us);
    emit rig.component->passGapChanged(PassGap::none);
    emit rig.component->positionChanged(1'251'000us);
    emit rig.component->loopWrapped();
    emit rig.component->passGapChanged(PassGap::rest);
    emit rig.component->positionChanged(1'000'000us);
    EXPECT_EQ(rig.deliver(),
              (QStringList{"position 1234000", "duration 185000000", "gap countIn", "AudioPlaybackState.playing",
                           "position 1000000", "gap none", "position 1251000", "wrapped", "gap rest",
                           "position 1000000"}));
}

TEST(AudioPlayerService, DeliversOnlyAfterTheCausingCallHasReturned)
{
    ServiceRig rig;
    // Emits from inside the component's stop(), as a component may do. Nothing may reach a
    // listener before the service's own stop() has returned.
    rig.component->during = [&] {
        emit rig.component->stateChanged(PlayerState::stopped);
        emit rig.component->positionChanged(0us);
    };
    rig.service.stop();
    EXPECT_TRUE(rig.delivered.isEmpty());
    EXPECT_EQ(rig.deliver(), (QStringList{"AudioPlaybackState.stopped", "position 0"}));
}

// A displayed frame's position is on the event loop already: it goes out at once
// unless something waits that it would overtake. Other events always wait.
TEST(AudioPlayerService, AFramesPositionGoesOutAtOnceUnlessOthersWait)
{
    ServiceRig rig;
    rig.component->frame = true;
    // Delivered without the event loop having run, as `delivered` is read directly and not through
    // deliver().
    emit rig.component->positionChanged(1'000us);
    EXPECT_EQ(rig.delivered, QStringList{"position 1000"});

    rig.delivered.clear();
    // The paused state is emitted within the call and so waits in the queue. The frame's position
    // that follows has to line up behind it, or the listener would see them in the wrong order.
    rig.component->during = [&] { emit rig.component->stateChanged(PlayerState::paused); };
    rig.service.pause();
    // Switched off again so that later calls do not emit a state of their own.
    rig.component->during = nullptr;
    emit rig.component->positionChanged(2'000us);
    EXPECT_TRUE(rig.delivered.isEmpty()) << "the position waits behind the pause's state";
    EXPECT_EQ(rig.deliver(), (QStringList{"AudioPlaybackState.paused", "position 2000"}));

    emit rig.component->loopWrapped();
    EXPECT_TRUE(rig.delivered.isEmpty()) << "only positions go out at once";
    emit rig.component->positionChanged(3'000us);
    EXPECT_EQ(rig.deliver(), (QStringList{"wrapped", "position 3000"}));

    // With the same empty queue as in the first step, the position now waits: what makes the
    // difference is reportingFrame().
    rig.component->frame = false;
    emit rig.component->positionChanged(4'000us);
    EXPECT_TRUE(rig.delivered.isEmpty()) << "a position that is no frame's report waits";
    EXPECT_EQ(rig.deliver(), QStringList{"position 4000"});
}

TEST(AudioPlayerService, OperationsReachTheComponent)
{
    ServiceRig rig;
    rig.service.play();
    rig.service.pause();
    rig.service.stop();
    rig.service.seek(10'000'000us);
    // A volume above 1 goes through as it is. Limiting it to the range is left to the engine, so
    // the service must not do it a second time.
    rig.service.setVolume(1.5);
    rig.service.setTempo({0.75, -2.0});
    rig.service.setTempoAtNextWrap({0.8, 0.5});
    rig.service.setLoopRegion(LoopBounds{7.31234, 9.87654});
    rig.service.setLoopRegion(LoopBounds{2.5, std::nullopt});
    rig.service.setLoopRegion(std::nullopt);
    rig.service.setPassGaps({4, 92.5, true, 1.5});
    rig.service.pauseAtNextWrap(true);
    rig.service.pauseAtNextWrap(false);
    // One call on the service gives exactly one call on the component, in the same order and with
    // unchanged values; play is the one that goes by another name there, resume.
    EXPECT_EQ(rig.component->calls,
              (QStringList{"resume", "pause", "stop", "seek 10000000", "setVolume 1.5", "setTempo 0.75 -2",
                           "setTempoAtNextWrap 0.8 0.5", "setLoopRegion 7.31234..9.87654", "setLoopRegion 2.5..-1",
                           "setLoopRegion none", "setPassGaps 4@92.5 every rest 1.5", "pauseAtNextWrap on",
                           "pauseAtNextWrap off"}));
}

TEST(AudioPlayerService, FailuresPassThroughUnchanged)
{
    // The text serves twice: it selects the call that fails and is the start of the message
    // expected from it.
    const std::vector<std::pair<QString, std::function<void(AudioPlayerService&)>>> operations{
        {"resume", [](AudioPlayerService& s) { s.play(); }},
        {"pause", [](AudioPlayerService& s) { s.pause(); }},
        {"stop", [](AudioPlayerService& s) { s.stop(); }},
        {"seek", [](AudioPlayerService& s) { s.seek(1s); }},
        {"setVolume", [](AudioPlayerService& s) { s.setVolume(0.5); }},
        {"dispose", [](AudioPlayerService& s) { s.dispose(); }},
        {"setLoopRegion", [](AudioPlayerService& s) { s.setLoopRegion(LoopBounds{1.0, 2.0}); }},
        {"setPassGaps", [](AudioPlayerService& s) { s.setPassGaps({2, 120.0, false, 0.0}); }},
        {"pauseAtNextWrap", [](AudioPlayerService& s) { s.pauseAtNextWrap(true); }},
    };
    for (const auto& [call, operation] : operations) {
        SCOPED_TRACE(call.toStdString());
        ServiceRig rig;
        rig.component->failing = call;
        try {
            operation(rig.service);
            ADD_FAILURE() << "no failure";
        } catch (const AudioError& error) {
            // rfind with position 0 tests whether the message begins with the text, since the fake
            // adds the arguments: a failed seek says "cannot seek 1000000". Finding it intact
            // shows the service neither replaced nor wrapped the error.
            EXPECT_EQ(std::string(error.what()).rfind("cannot " + call.toStdString(), 0), 0u) << error.what();
        }
    }
}

TEST(AudioPlayerService, LoadFileSetsVolumeStopsAndSetsTheSourceStoppingAtAFailure)
{
    struct Case {
        QString failing;
        QStringList calls;
    };
    // The volume comes first, so it is set even if the file then fails to open, and the old track
    // is stopped before the new source is set. Each failing case ends its list with the call that
    // threw, as nothing may follow it.
    const Case cases[] = {
        {"", {"setVolume 0.25", "stop", "setSource /music/a.mp3"}},
        {"setVolume", {"setVolume 0.25"}},
        {"stop", {"setVolume 0.25", "stop"}},
        {"setSource", {"setVolume 0.25", "stop", "setSource /music/a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        ServiceRig rig;
        rig.component->failing = c.failing;
        if (c.failing.isEmpty())
            rig.service.loadFile("/music/a.mp3", 0.25);
        else
            EXPECT_THROW(rig.service.loadFile("/music/a.mp3", 0.25), AudioError);
        EXPECT_EQ(rig.component->calls, c.calls);
    }
}

TEST(AudioPlayerService, TheSourcesDurationIsKnownWhenLoadFileReturns)
{
    ServiceRig rig;
    EXPECT_EQ(rig.service.sourceDuration(), std::nullopt);
    rig.component->during = [&] {
        // Emits during setSource alone, and not in the setVolume and stop that loadFile makes
        // before it.
        if (rig.component->calls.last().startsWith("setSource"))
            emit rig.component->durationChanged(185'000'000us);
    };
    rig.service.loadFile("/music/a.mp3", 1.0);
    // The duration can be read at once, while its stream still waits for the event loop. A caller
    // need not listen for it after loading.
    EXPECT_EQ(rig.service.sourceDuration(), 185'000'000us);
    EXPECT_TRUE(rig.delivered.isEmpty()) << "the stream still brings it later";

    rig.component->during = nullptr;
    // This load emits no duration. The 185 s of the first file must not remain and be taken for
    // the length of the second.
    rig.service.loadFile("/music/b.mp3", 1.0);
    EXPECT_EQ(rig.service.sourceDuration(), std::nullopt) << "b.mp3 reported none";
}

TEST(AudioPlayerService, NothingIsDeliveredAfterDispose)
{
    ServiceRig rig;
    rig.component->during = [&] { emit rig.component->stateChanged(PlayerState::disposed); };
    // Three events are put to the test: this position, which is still waiting when dispose is
    // called, the disposed state emitted within the call, and a position emitted afterwards. None
    // may arrive.
    emit rig.component->positionChanged(5'000us);
    rig.service.dispose();
    emit rig.component->positionChanged(6'000us);
    EXPECT_TRUE(rig.deliver().isEmpty());
    EXPECT_EQ(rig.component->calls, QStringList{"dispose"});
}

TEST(AudioPlayerService, AThrowingListenerDoesNotStopLaterEvents)
{
    ServiceRig rig;
    // Connected after the rig's own listener, which Qt therefore calls first. Both positions are
    // recorded only if the exception from the first delivery is caught before it can end the
    // processing of the second.
    QObject::connect(&rig.service, &AudioPlayerService::positionStream,
                     [](microseconds) { throw std::runtime_error("listener failed"); });
    emit rig.component->positionChanged(1'000us);
    emit rig.component->positionChanged(2'000us);
    EXPECT_EQ(rig.deliver(), (QStringList{"position 1000", "position 2000"}));
}

// ---- the edge cases, on the real engine ----

struct EngineServiceRig {
    // The service owns the engine and the engine owns the output; the rig keeps plain pointers to
    // both. Each is built from the one before it, so the members must be declared in the order
    // output, engine, service.
    EngineServiceRig()
        : output(new PullAudioOutput),
          engine(new AudioEngine(std::unique_ptr<AudioOutput>(output))),
          service(std::unique_ptr<AudioComponent>(engine))
    {
        // Positions are cut to milliseconds here, unlike the microseconds of ServiceRig, to keep
        // the expected texts short.
        QObject::connect(&service, &AudioPlayerService::positionStream,
                         [this](microseconds position) { delivered << QString("position %1").arg(position.count() / 1000); });
        QObject::connect(&service, &AudioPlayerService::playbackStateStream,
                         [this](AudioPlaybackState state) { delivered << toString(state); });
    }

    bool waitFor(const QString& event, int count = 1)
    {
        // Counts occurrences because the end of a track gives the same text twice. The wait runs
        // the event loop and gives up after 10 s.
        return QTest::qWaitFor([&] { return delivered.count(event) >= count; }, 10000);
    }

    QStringList take()
    {
        QCoreApplication::processEvents();
        QStringList taken;
        taken.swap(delivered);
        return taken;
    }

    void playToEnd()
    {
        std::vector<float> buffer(4096);
        // A pull that returns fewer frames than asked for marks the end of the track. The engine
        // must be playing, or the first pull already ends the loop.
        while (output->pull(buffer) == 4096) {
        }
    }

    PullAudioOutput* output;
    AudioEngine* engine;
    AudioPlayerService service;
    QStringList delivered;
};

TEST(AudioPlayerServiceOnTheEngine, EndOfTrackYieldsStoppedTwiceAndNoFurtherPositions)
{
    EngineServiceRig rig;
    rig.service.loadFile(chirp("wav"), 1.0);
    // Leaves half a second to play. The seek comes after loading, since setting the source puts
    // the position back to 0.
    rig.service.seek(2500ms);
    rig.service.play();
    rig.take();
    rig.playToEnd();
    ASSERT_TRUE(rig.waitFor("AudioPlaybackState.stopped", 2));
    const QStringList events = rig.take();
    // The last position must come before both stopped reports: one for the engine's completed
    // state and one for its completed signal.
    EXPECT_EQ(events.mid(events.size() - 3),
              (QStringList{"position 3000", "AudioPlaybackState.stopped", "AudioPlaybackState.stopped"}));
    // A further 100 ms with the event loop running must bring nothing, so position reports have
    // really ended with the track.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !rig.delivered.isEmpty(); }, 100));
}

TEST(AudioPlayerServiceOnTheEngine, StopWhileStoppedStillYieldsStopped)
{
    EngineServiceRig rig;
    rig.service.loadFile(chirp("mp3"), 1.0);
    rig.take();
    // Loading has already left the player stopped. The report must come again even so, because a
    // listener may be waiting for it.
    rig.service.stop();
    EXPECT_EQ(rig.take().filter("AudioPlaybackState"), QStringList{"AudioPlaybackState.stopped"});
}

TEST(AudioPlayerServiceOnTheEngine, LoadFileThatCannotBeOpenedFailsAndLeavesItStoppedWithTheVolume)
{
    EngineServiceRig rig;
    rig.service.loadFile(chirp("ogg"), 1.0);
    rig.service.play();
    // The load fails at its last step, after the volume was set to 0.5 and the old track was
    // stopped. This is why the engine is stopped afterwards although it was playing before.
    EXPECT_THROW(rig.service.loadFile(chirp("missing"), 0.5), AudioError);
    EXPECT_EQ(rig.engine->state(), PlayerState::stopped);
    // The ogg track is gone too: after the failed load there is no source to go back to.
    EXPECT_THROW(rig.service.play(), AudioError);
    // The volume of the failed load stays in force for the next source.
    rig.engine->setSource(chirp("wav"));
    // The source was set on the engine directly, since another loadFile would have brought a
    // volume of its own and hidden the one from the failed load.
    rig.service.play();
    std::vector<float> played(100);
    rig.output->pull(played);
    const auto reference = test::decodeAll(test::chirpPath("wav"));
    // Half of each reference sample is exact in floating point, so equality can be asked for.
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], reference[i] * 0.5f) << i;
}

TEST(AudioPlayerServiceOnTheEngine, SeekWhilePausedEmitsExactlyOnePositionAndNoState)
{
    EngineServiceRig rig;
    rig.service.loadFile(chirp("flac"), 1.0);
    rig.service.play();
    std::vector<float> buffer(4410);
    // Plays 4410 frames, 100 ms, so the pause happens in the middle of the track and not at its
    // start.
    rig.output->pull(buffer);
    rig.service.pause();
    rig.take();
    rig.service.seek(2000ms);
    // The list must hold the new position alone, as the reports of play and pause were taken
    // before. A listener can thus seek while paused without seeing the state change.
    EXPECT_EQ(rig.take(), QStringList{"position 2000"});
    EXPECT_FALSE(QTest::qWaitFor([&] { return !rig.delivered.isEmpty(); }, 100));
}

}  // namespace
}  // namespace orvanta
