#pragma once

#include "models/practice_history.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace orvanta {

// The pieces of the practice log as a table: name, time this week, time in all.
// It sorts itself by the true values, so "1 h 05 min" comes after "9 min", and marks
// the sorted column's header with the direction (a drawn indicator would cover the
// right-aligned titles).
class PracticePieceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { name, thisWeek, allTime };
    static constexpr int kColumnCount = 3;
    // The seconds behind a time cell, the name behind a name cell.
    static constexpr int kValueRole = Qt::UserRole;

    explicit PracticePieceModel(QObject* parent = nullptr);

    void setPieces(const QStringList& names, std::vector<PieceTotals> totals);

    // The piece (its index in the history) shown in that row, and the row of a piece.
    int pieceAt(int row) const;
    std::optional<int> rowOf(int piece) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QStringList names_;
    std::vector<PieceTotals> rows_;
    std::vector<int> nameOrder_;  // by piece: its place when the pieces go by name
    std::optional<int> sortColumn_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace orvanta
