#pragma once

#include "platform/audio/audio_engine.h"
#include "platform/audio/pull_audio_output.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace orvanta::test {

// An engine playing into a PullAudioOutput, with every signal it emits written
// down in order: "position 1500" (milliseconds), "duration 3000",
// "state playing", "completed", "wrapped", "gap countIn".
class EngineRig {
public:
    EngineRig();

    // Pulls that many frames and returns the audio among them.
    std::vector<float> pull(int frames);
    // Pulls until the track ends.
    std::vector<float> pullToEnd();
    // Runs the event loop until the next event arrives (false after the bound).
    bool waitForEvent(int timeoutMs = 10000);
    // Runs the event loop until the event has been written down.
    bool waitFor(const QString& event);
    // The events so far, forgetting them.
    QStringList takeEvents();

    PullAudioOutput* output;
    AudioEngine engine;
    QStringList events;
};

}  // namespace orvanta::test
