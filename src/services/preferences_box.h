#pragma once

namespace tarnel {
class BoxImpl;
}

namespace orvanta {

// The box "preferences": how the user has arranged the program's own screens (what
// is shown and what is hidden), kept apart from the settings box of the player. Each
// change is written at once, like everything else in the store; a value of the wrong
// kind reads as the default and is left alone until the user changes that choice.
class PreferencesBox {
public:
    explicit PreferencesBox(tarnel::BoxImpl& box);

    // Whether the waveform strip shows above the seek bar; shown until chosen otherwise.
    bool getShowWaveform() const;
    // Throws the store's error; the box is then as it was.
    void saveShowWaveform(bool show);

private:
    tarnel::BoxImpl& _box;
};

}  // namespace orvanta
