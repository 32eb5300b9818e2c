/*
 * Counts completed passes and derives from the count and the settings what the audio player is
 * told: gaps, tempo, and what to do at the next wrap. The stored tempo is not kept here but handed
 * in with each call that needs it. Wrap orders depend on both count and settings, so they are
 * renewed last, after either has changed.
 */
#include "services/practice_session.h"

#include "models/tempo_trainer.h"
#include "services/audio_player_service.h"

namespace orvanta {

PracticeSession::PracticeSession(AudioPlayerService& audio) : _audio(audio) {}

void PracticeSession::begin(const PracticeSettings& settings, const TempoSetting& stored)
{
    _settings = settings.normalized();
    _passes = 0;
    _audio.setPassGaps(gaps());
    // A new file starts untouched: only a tempo other than that needs telling.
    if (!playingTempo(stored).neutral())
        _audio.setTempo(playingTempo(stored));
    renewWrapOrders(stored);
}

void PracticeSession::changeSettings(const PracticeSettings& settings, const TempoSetting& stored)
{
    // Both old values are taken before _settings is replaced, since gaps() and playingTempo() read
    // it. Only real differences reach the player.
    const PassGaps gapsBefore = gaps();
    const TempoSetting tempoBefore = playingTempo(stored);
    _settings = settings.normalized();
    if (gaps() != gapsBefore)
        _audio.setPassGaps(gaps());
    if (playingTempo(stored) != tempoBefore)
        _audio.setTempo(playingTempo(stored));
    renewWrapOrders(stored);
}

void PracticeSession::restartCount(const TempoSetting& stored)
{
    _passes = 0;
    // Without the trainer the tempo does not depend on the count, so there is nothing to send.
    if (_settings.trainerEnabled)
        _audio.setTempo(playingTempo(stored));
    renewWrapOrders(stored);
}

void PracticeSession::passCompleted(const TempoSetting& stored)
{
    // No tempo is set here, as the order given for this wrap already carried the new speed.
    ++_passes;
    renewWrapOrders(stored);
}

void PracticeSession::renewWrapOrders(const TempoSetting& stored)
{
    // With a stop after 5 passes, the order is given while the fifth pass runs (_passes is 4), and
    // again in the tenth. stopAfterPasses divides here, so it must not be 0 when the stop is
    // enabled.
    const bool lastPass = _settings.stopAfterEnabled && (_passes + 1) % _settings.stopAfterPasses == 0;
    _audio.pauseAtNextWrap(lastPass);
    if (!_settings.trainerEnabled)
        return;
    const TempoTrainer trainer(_settings);
    const double next = trainer.speedAfter(_passes + 1);
    if (next != trainer.speedAfter(_passes))
        _audio.setTempoAtNextWrap({next, stored.pitch});
}

TempoSetting PracticeSession::playingTempo(const TempoSetting& stored) const
{
    if (!_settings.trainerEnabled)
        return stored;
    return TempoSetting{TempoTrainer(_settings).speedAfter(_passes), stored.pitch}.normalized();
}

PracticeProgress PracticeSession::progress() const
{
    PracticeProgress progress{.passes = _passes};
    if (!_settings.trainerEnabled)
        return progress;
    const TempoTrainer trainer(_settings);
    progress.trainerSpeed = trainer.speedAfter(_passes);
    // Without a further step, the next speed and the passes to it keep their defaults.
    if (const std::optional<TempoTrainer::Step> step = trainer.nextStep(_passes)) {
        progress.nextTrainerSpeed = step->speed;
        progress.passesToNextStep = step->afterPasses;
    }
    return progress;
}

PassGaps PracticeSession::gaps() const
{
    return PassGaps{
        .countInClicks = _settings.countInEnabled ? _settings.countInClicks : 0,
        .countInBpm = _settings.countInBpm,
        .countInEveryPass = _settings.countInEveryPass,
        .restSeconds = _settings.restSeconds,
    };
}

}  // namespace orvanta
