/*
 * Lets a test drive an engine by hand and see what it reports. The constructor ties each signal to
 * a line of text in events, and the pull methods take audio out of the output, so playback
 * advances by frames asked for and not by a clock. Signals that arrive later are awaited by
 * running the event loop; takeEvents then hands over the list and starts a new one.
 */
#include "engine_rig.h"

#include <QSignalSpy>
#include <QTest>

namespace orvanta::test {
namespace {

using std::chrono::microseconds;

constexpr int kEventWaitMs = 10000;

QString stateName(PlayerState state)
{
    switch (state) {
    case PlayerState::stopped:
        return "stopped";
    case PlayerState::playing:
        return "playing";
    case PlayerState::paused:
        return "paused";
    case PlayerState::completed:
        return "completed";
    case PlayerState::disposed:
        return "disposed";
    }
    return "?";
}

QString gapName(PassGap gap)
{
    switch (gap) {
    case PassGap::none:
        return "none";
    case PassGap::countIn:
        return "countIn";
    case PassGap::rest:
        return "rest";
    }
    return "?";
}

}  // namespace

// The engine takes ownership of the output, and the raw pointer stays for pulling. output must be
// declared before engine, because members are initialised in that order and engine's initialiser
// reads it.
EngineRig::EngineRig() : output(new PullAudioOutput), engine(std::unique_ptr<AudioOutput>(output))
{
    QObject::connect(&engine, &AudioComponent::positionChanged, [this](microseconds position) {
        // Integer division drops the part below a millisecond: 1499977 microseconds become
        // "position 1499".
        events << QString("position %1").arg(position.count() / 1000);
    });
    QObject::connect(&engine, &AudioComponent::durationChanged, [this](microseconds duration) {
        events << QString("duration %1").arg(duration.count() / 1000);
    });
    QObject::connect(&engine, &AudioComponent::stateChanged,
                     [this](PlayerState state) { events << "state " + stateName(state); });
    QObject::connect(&engine, &AudioComponent::completed, [this] { events << "completed"; });
    QObject::connect(&engine, &AudioComponent::loopWrapped, [this] { events << "wrapped"; });
    QObject::connect(&engine, &AudioComponent::passGapChanged, [this](PassGap gap) { events << "gap " + gapName(gap); });
}

std::vector<float> EngineRig::pull(int frames)
{
    std::vector<float> buffer(static_cast<std::size_t>(frames * output->format().channels));
    const int audio = output->pull(buffer);
    // Cuts off what the output did not fill with audio, so a result shorter than asked for shows
    // where the audio stopped.
    buffer.resize(static_cast<std::size_t>(audio * output->format().channels));
    return buffer;
}

std::vector<float> EngineRig::pullToEnd()
{
    std::vector<float> all;
    while (true) {
        const auto chunk = pull(4096);
        all.insert(all.end(), chunk.begin(), chunk.end());
        // A short chunk marks the end. A track of exactly 8192 frames takes a third, empty pull.
        if (chunk.size() < static_cast<std::size_t>(4096 * output->format().channels))
            return all;
    }
}

bool EngineRig::waitForEvent(int timeoutMs)
{
    // Events already in the list do not count here, unlike in waitFor, which returns at once if
    // its event is there.
    const auto before = events.size();
    return QTest::qWaitFor([&] { return events.size() > before; }, timeoutMs);
}

bool EngineRig::waitFor(const QString& event)
{
    return QTest::qWaitFor([&] { return events.contains(event); }, kEventWaitMs);
}

QStringList EngineRig::takeEvents()
{
    QStringList taken;
    taken.swap(events);
    return taken;
}

}  // namespace orvanta::test
