/*
 * Builds the two tables behind the player page's keyboard handling: the shortcuts that run an
 * action, and plain text hints for keys that widgets deal with themselves. Each shortcut pairs a
 * key combination with German text, a scope and a function that works on a ShortcutTarget, so
 * pressing a key means finding its row with findShortcut and calling that row's function. Both
 * tables are built on first use and never change afterwards, which keeps pointers to their rows
 * valid. Key codes and displayed texts are written separately and have to be changed together.
 */
#include "ui/shortcuts/shortcut_table.h"

#include "ui/controllers/player_actions.h"
#include "ui/controllers/player_controller.h"

#include <chrono>

namespace orvanta {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The nudges are unsigned steps, and a row negates them to move earlier: -kFineNudge is -10 ms.
// The descriptions in makeTable() spell out 10 ms, 100 ms, 5 s and 5 % as literal text, so a new
// value here needs new wording there too.
constexpr milliseconds kFineNudge{10};
constexpr milliseconds kCoarseNudge{100};
constexpr seconds kSeekStep{5};
constexpr int kTempoStepPercent = 5;
constexpr double kPitchStepSemitones = 1.0;

using Scope = ShortcutScope;

// Decodes the texts as UTF-8 because they contain arrows, umlauts and a real minus sign. Nothing
// ties keyText to keys: a row with the wrong text would still work but show the wrong key.
Shortcut row(QKeyCombination keys, const char* keyText, const char* description, Scope scope, bool repeats,
             std::function<void(ShortcutTarget&)> run)
{
    return {keys, QString::fromUtf8(keyText), QString::fromUtf8(description), scope, repeats, std::move(run)};
}

// Works for single digits only, because it counts on from Key_0: slot 2 gives Key_2 and the text
// "Strg+2", while slot 10 would land on the key code after Key_9. The lambda holds its own copy of
// slot, so it outlives the loop that calls this.
Shortcut focusSlot(int slot)
{
    return {Qt::ControlModifier | Qt::Key(Qt::Key_0 + slot), QStringLiteral("Strg+%1").arg(slot),
            QStringLiteral("Trackliste von Slot %1 wählen").arg(slot), Scope::everywhere, false,
            [slot](ShortcutTarget& t) { t.focusTrackList(slot); }};
}

// Each key combination may appear once, since findShortcut stops at the first match and a second
// row with the same keys would never run.
std::vector<Shortcut> makeTable()
{
    // Rows that step a value, such as nudging, seeking, tempo and pitch, set repeats; rows that
    // toggle or jump leave it false, so that a held key does not flip playback or the loop back
    // and forth. Pos1 has the narrower scope because a track list uses that key to go to its first
    // track.
    std::vector<Shortcut> table{
        row(QKeyCombination(Qt::Key_Space), "Leertaste", "Abspielen / Pause", Scope::outsideTextFields, false,
            [](ShortcutTarget& t) { t.actions.playPause(); }),
        row(QKeyCombination(Qt::Key_A), "A", "A = aktuelle Position", Scope::outsideTextFields, false,
            [](ShortcutTarget& t) {
                // Without a track the key does nothing; the row for B makes the same check.
                if (t.actions.hasTrack())
                    t.controller.setLoopPointAFromCurrent();
            }),
        row(QKeyCombination(Qt::Key_B), "B", "B = aktuelle Position", Scope::outsideTextFields, false,
            [](ShortcutTarget& t) {
                if (t.actions.hasTrack())
                    t.controller.setLoopPointBFromCurrent();
            }),
        row(Qt::AltModifier | Qt::Key_Left, "Alt+←", "A 10 ms früher", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.nudgeLoopStart(-kFineNudge); }),
        row(Qt::AltModifier | Qt::Key_Right, "Alt+→", "A 10 ms später", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.nudgeLoopStart(kFineNudge); }),
        row(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Left, "Strg+Alt+←", "A 100 ms früher",
            Scope::outsideTextFields, true, [](ShortcutTarget& t) { t.actions.nudgeLoopStart(-kCoarseNudge); }),
        row(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Right, "Strg+Alt+→", "A 100 ms später",
            Scope::outsideTextFields, true, [](ShortcutTarget& t) { t.actions.nudgeLoopStart(kCoarseNudge); }),
        row(Qt::ShiftModifier | Qt::Key_Left, "Umschalt+←", "B 10 ms früher", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.nudgeLoopEnd(-kFineNudge); }),
        row(Qt::ShiftModifier | Qt::Key_Right, "Umschalt+→", "B 10 ms später", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.nudgeLoopEnd(kFineNudge); }),
        row(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left, "Strg+Umschalt+←", "B 100 ms früher",
            Scope::outsideTextFields, true, [](ShortcutTarget& t) { t.actions.nudgeLoopEnd(-kCoarseNudge); }),
        row(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right, "Strg+Umschalt+→", "B 100 ms später",
            Scope::outsideTextFields, true, [](ShortcutTarget& t) { t.actions.nudgeLoopEnd(kCoarseNudge); }),
        row(QKeyCombination(Qt::Key_Left), "←", "5 s zurück", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.seekBy(-kSeekStep); }),
        row(QKeyCombination(Qt::Key_Right), "→", "5 s vor", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.actions.seekBy(kSeekStep); }),
        row(QKeyCombination(Qt::Key_L), "L", "A/B-Loop ein / aus", Scope::outsideTextFields, false,
            [](ShortcutTarget& t) { t.actions.toggleLoop(); }),
        row(QKeyCombination(Qt::Key_Home), "Pos1", "Zu A springen", Scope::outsideTextFieldsAndLists, false,
            [](ShortcutTarget& t) { t.actions.seekToLoopStart(); }),
        row(QKeyCombination(Qt::Key_Plus), "+", "Tempo +5 %", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.controller.changeTempoBy(kTempoStepPercent); }),
        row(QKeyCombination(Qt::Key_Minus), "−", "Tempo −5 %", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.controller.changeTempoBy(-kTempoStepPercent); }),
        row(Qt::ControlModifier | Qt::Key_Up, "Strg+↑", "Einen Halbton höher", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.controller.changePitchBy(kPitchStepSemitones); }),
        row(Qt::ControlModifier | Qt::Key_Down, "Strg+↓", "Einen Halbton tiefer", Scope::outsideTextFields, true,
            [](ShortcutTarget& t) { t.controller.changePitchBy(-kPitchStepSemitones); }),
    };
    // Adds Strg+1 to Strg+3. A fourth slot needs only a higher bound here, as focusSlot derives
    // key, text and action from the number.
    for (int slot = 1; slot <= 3; ++slot)
        table.push_back(focusSlot(slot));
    table.push_back(row(QKeyCombination(Qt::Key_F1), "F1", "Diese Übersicht der Tastenkürzel", Scope::everywhere,
                        false, [](ShortcutTarget& t) { t.showShortcutSheet(); }));
    return table;
}

}  // namespace

// The table is made on the first call, and C++ guarantees that this happens once even if several
// threads call together. Callers share the one instance and may keep pointers to its rows.
const std::vector<Shortcut>& playerShortcuts()
{
    static const std::vector<Shortcut> table = makeTable();
    return table;
}

// These rows hold text without key codes or functions, so nothing is triggered from here. When a
// widget's own key handling changes, its hint has to be edited by hand.
const std::vector<KeyHint>& widgetKeyHints()
{
    static const std::vector<KeyHint> hints{
        {QStringLiteral("↑ / ↓ in einer Trackliste"), QStringLiteral("Markierung bewegen, ohne zu laden")},
        {QStringLiteral("Pos1 / Ende in einer Trackliste"), QStringLiteral("Erster / letzter Track der Liste")},
        {QStringLiteral("Eingabe in einer Trackliste"), QStringLiteral("Markierten Track laden und abspielen")},
        {QStringLiteral("Eingabe auf einer Schaltfläche"), QStringLiteral("Schaltfläche auslösen")},
        {QStringLiteral("Esc in einem Eingabefeld"), QStringLiteral("Eingabefeld verlassen")},
        {QStringLiteral("A / B in der Loop-Lupe"), QStringLiteral("Marker A oder B wählen")},
        {QStringLiteral("← / → in der Loop-Lupe"), QStringLiteral("Gewählten Marker um 1 ms verschieben (Umschalt: 10 ms)")},
        {QStringLiteral("+ / − in der Loop-Lupe"), QStringLiteral("Hinein- / herauszoomen")},
        {QStringLiteral("Pos1 / Ende in der Wellenform"), QStringLiteral("Zum Anfang / Ende des Tracks")},
        {QStringLiteral("↑ / ↓ / Pos1 / Ende in den Abschnitten"), QStringLiteral("Markierung bewegen, ohne zu wählen")},
        {QStringLiteral("Eingabe in den Abschnitten"), QStringLiteral("Markierten Abschnitt als Loop wählen und einschalten")},
        {QStringLiteral("F2 / Entf in den Abschnitten"), QStringLiteral("Markierten Abschnitt umbenennen (Esc verwirft) / löschen")},
    };
    return hints;
}

// The result points into the table passed in, so that table must outlive it and must not grow
// meanwhile; a temporary vector would leave it dangling.
const Shortcut* findShortcut(const std::vector<Shortcut>& table, QKeyCombination pressed)
{
    // Qt marks keypad keys with KeypadModifier, which would defeat the exact comparison below.
    // With the flag cleared, plus on the keypad finds the "+" row, and Strg with the keypad's 1
    // finds Strg+1.
    const QKeyCombination plain(pressed.keyboardModifiers() & ~Qt::KeypadModifier, pressed.key());
    for (const Shortcut& shortcut : table) {
        // Comparing the whole combination keeps the arrow rows apart: Strg+Alt+← moves A by 100 ms
        // and does not also match Alt+← with its 10 ms.
        if (shortcut.keys == plain)
            return &shortcut;
    }
    return nullptr;
}

}  // namespace orvanta
