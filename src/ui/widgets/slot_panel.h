#pragma once

#include "ui/controllers/slot_state.h"

#include <QFrame>

#include <functional>
#include <optional>

class QPushButton;

namespace orvanta {

class DropOverlay;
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
    // Files or a folder dragged onto the panel: while they hover, `onJudgeDrop` tells why
    // they could not fill the slot (nullopt: they could); `onDrop` gets them when they
    // are let go, refused or not, so that a refusal can be told. Without both the panel
    // takes no drops.
    std::function<std::optional<QString>(const QStringList& paths)> onJudgeDrop;
    std::function<void(const QStringList& paths)> onDrop;
};

// One slot of the player page: its number, the buttons that fill or re-read it, the
// label of its source and its track list with the selected track highlighted. It holds
// no slot data of its own; the owner hands it a new SlotState whenever the slot changes.
// Keyboard focus and the list's scroll position survive every new state. Files and
// folders of this computer dragged onto it are judged while they hover, shown by an
// overlay, and handed over when dropped.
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
    DropOverlay* dropOverlay() const { return dropOverlay_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    DropOverlay* dropOverlay_;
};

}  // namespace orvanta
