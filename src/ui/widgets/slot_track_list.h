#pragma once

#include "models/track_item.h"

#include <QListView>
#include <QTimer>

#include <functional>
#include <optional>

namespace orvanta {

class SlotTrackModel;

// The track list of a slot panel and its keyboard focus target. It never moves the
// selection or scrolls by itself: a single tap reports the row (once no second tap has
// followed within the double-click interval), a double tap or the Return key asks to
// play the slot's selected track. Up, Down, Home, End, Page Up and Page Down ask to
// move the highlight, which loads nothing, and scroll the row they ask for into view.
// Every other key is left to the widgets around it.
class SlotTrackList : public QListView {
    Q_OBJECT

public:
    SlotTrackList(int slot, QWidget* parent = nullptr);

    void setOnSelectTrack(std::function<void(int row)> handler);
    void setOnActivate(std::function<void()> handler);
    void setOnHighlightTrack(std::function<void(int row)> handler);

    // Shows new rows and a new selection and keeps the scroll position.
    void showTracks(const TrackList& tracks, std::optional<int> selectedIndex);

    // A single tap waiting for the double-click interval to pass.
    bool hasPendingTap() const { return pendingTapTimer_.isActive(); }
    const QTimer& pendingTapTimer() const { return pendingTapTimer_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::optional<int> rowAt(QPointF position) const;
    void reportSingleTap();
    std::optional<int> rowForKey(const QKeyEvent& event) const;

    SlotTrackModel* model_;
    std::function<void(int)> onSelectTrack_;
    std::function<void()> onActivate_;
    std::function<void(int)> onHighlightTrack_;
    QTimer pendingTapTimer_;
    std::optional<int> pressedRow_;
    std::optional<int> pendingRow_;
};

}  // namespace orvanta
