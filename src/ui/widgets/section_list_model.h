#pragma once

#include "models/section.h"
#include "models/track_loop.h"

#include <QAbstractListModel>

#include <functional>

namespace orvanta {

// The rows of the sections list: one per section in the list's order, showing the name
// and the span ("Solo · 1:20.5 – 1:45"); the section that is the current loop in bold.
// Editing a row edits only the name and asks the rename handler, which answers whether
// the section now has that name; a refused name leaves the row as it was.
class SectionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using RenameHandler = std::function<bool(const QString& name, const QString& newName)>;

    // True for the rows whose A and B are the current loop's.
    static constexpr int CurrentLoopRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setSections(const SectionList& sections);
    void setLoop(TrackLoopPtr loop);
    void setOnRename(RenameHandler handler) { onRename_ = std::move(handler); }

    const SectionList& sections() const { return sections_; }
    // The first row that is the current loop, or -1.
    int currentLoopRow() const;

    // "m:ss" with as many decimals as the point has (up to three); a negative point is
    // the end of the track, "Ende".
    static QString pointText(double seconds);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isCurrentLoop(const Section& section) const;

    SectionList sections_;
    TrackLoopPtr loop_;
    RenameHandler onRename_;
};

}  // namespace orvanta
