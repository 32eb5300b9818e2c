#pragma once

#include "ui/controllers/slot_state.h"

#include <QFrame>

#include <functional>

class QPushButton;

namespace orvanta {

class ElidedLabel;
class SlotTrackList;

// What a slot panel asks its owner to do. A button whose handler is left empty is
// shown disabled.
struct SlotPanelCallbacks {
    std::function<void()> onPickDirectory;
    std::function<void()> onPickFiles;
    std::function<void()> onReload;
    std::function<void(int row)> onSelectTrack;
    std::function<void()> onActivate;  // double tap on a row, or Return in the list
    std::function<void(int row)> onHighlightTrack;  // a key moved the highlight; loads nothing
};

// One slot of the player page: its number, the buttons that fill or re-read it, the
// label of its source and its track list with the selected track highlighted. It holds
// no slot data of its own; the owner hands it a new SlotState whenever the slot changes.
// Keyboard focus and the list's scroll position survive every new state.
class SlotPanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int kListHeight = 352;

    explicit SlotPanel(int slot, QWidget* parent = nullptr);

    int slot() const { return slot_; }

    // Null shows an empty slot.
    void setSlotState(SlotStatePtr state);
    SlotStatePtr slotState() const { return state_; }

    void setCallbacks(SlotPanelCallbacks callbacks);

    QPushButton* pickDirectoryButton() const { return pickDirectory_; }
    QPushButton* pickFilesButton() const { return pickFiles_; }
    QPushButton* reloadButton() const { return reload_; }
    ElidedLabel* sourceLabel() const { return label_; }
    // The keyboard focus target, named "slot-N-list".
    SlotTrackList* trackList() const { return list_; }

private:
    QPushButton* addButton(const QString& text, QLayout* row, std::function<void()> SlotPanelCallbacks::*handler);
    void updateButtons();

    const int slot_;
    SlotStatePtr state_;
    SlotPanelCallbacks callbacks_;
    QPushButton* pickDirectory_;
    QPushButton* pickFiles_;
    QPushButton* reload_;
    ElidedLabel* label_;
    SlotTrackList* list_;
};

}  // namespace orvanta
