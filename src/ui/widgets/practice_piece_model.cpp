/*
 * Serves the practice totals as a read-only table that reorders its own rows instead of relying on
 * a proxy model. setPieces() stores names and totals and works out once where each name falls
 * alphabetically; sort() then moves only the totals, and data() looks a row's name up through its
 * piece index. A piece index therefore survives sorting while a row number does not, and pieceAt()
 * and rowOf() translate between the two. The column and direction kept by sort() are what
 * headerData() turns into the arrow.
 */
#include "ui/widgets/practice_piece_model.h"

#include "utils/practice_time_text.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace orvanta {

namespace {

// Each name's place in the order people expect: "Étude" beside "Etude", "Nr. 2" before
// "Nr. 10", capitals no matter. One sort key per name; comparing keys is cheap.
std::vector<int> placesByName(const QStringList& names)
{
    QCollator collator(QLocale(QLocale::German));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        keys.push_back(collator.sortKey(name));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so names that compare equal keep their original order and every name still gets a
    // place of its own.
    std::stable_sort(order.begin(), order.end(), [&keys](int x, int y) {
        return keys[static_cast<std::size_t>(x)].compare(keys[static_cast<std::size_t>(y)]) < 0;
    });
    // Turns "which name comes at this place" into "which place has this name". For "Nr. 10",
    // "Etude", "Nr. 2" the order is 1, 2, 0 and the places become 2, 0, 1.
    std::vector<int> places(order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        places[static_cast<std::size_t>(order[place])] = static_cast<int>(place);
    return places;
}

}  // namespace

PracticePieceModel::PracticePieceModel(QObject* parent) : QAbstractTableModel(parent) {}

// Each total's piece must be a valid index into names, because sort() and data() look it up there.
// The rows keep the order of the totals until the next sort().
void PracticePieceModel::setPieces(const QStringList& names, std::vector<PieceTotals> totals)
{
    beginResetModel();
    names_ = names;
    rows_ = std::move(totals);
    nameOrder_ = placesByName(names_);
    endResetModel();
}

int PracticePieceModel::pieceAt(int row) const
{
    // A row outside the table throws std::out_of_range here.
    return rows_.at(static_cast<std::size_t>(row)).piece;
}

std::optional<int> PracticePieceModel::rowOf(int piece) const
{
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [piece](const PieceTotals& row) { return row.piece == piece; });
    if (found == rows_.end())
        return std::nullopt;
    return static_cast<int>(found - rows_.begin());
}

int PracticePieceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PracticePieceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant PracticePieceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PieceTotals& row = rows_[static_cast<std::size_t>(index.row())];
    const QString& pieceName = names_.at(row.piece);
    switch (index.column()) {
    case Column::name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == kValueRole)
            return pieceName;
        break;
    case Column::thisWeek:
    case Column::allTime: {
        const double seconds = index.column() == Column::thisWeek ? row.thisWeek : row.allTime;
        // Time of zero shows as a dash, but kValueRole still returns the plain number.
        if (role == Qt::DisplayRole)
            return seconds > 0.0 ? formatPracticeTime(seconds) : QStringLiteral("–");
        if (role == kValueRole)
            return seconds;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    default:
        break;
    }
    return {};
}

QVariant PracticePieceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == Column::name ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const QString titles[] = {QStringLiteral("Stück"), QStringLiteral("Diese Woche"), QStringLiteral("Gesamt")};
    if (section < 0 || section >= kColumnCount)
        return {};
    // Before the first sort() the optional is empty and equals no section, so no title carries an
    // arrow.
    if (sortColumn_ != section)
        return titles[section];
    return titles[section] + (sortOrder_ == Qt::AscendingOrder ? QStringLiteral(" ▴") : QStringLiteral(" ▾"));
}

void PracticePieceModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    // Persistent indexes, such as a view's selection, hold row numbers. Noting their pieces now
    // lets them follow those pieces to the new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> piecesBefore;
    for (const QModelIndex& index : before)
        piecesBefore.push_back(pieceAt(index.row()));

    const auto value = [column](const PieceTotals& row) {
        return column == Column::thisWeek ? row.thisWeek : row.allTime;
    };
    // Ties keep the name order, whichever way the column runs.
    std::sort(rows_.begin(), rows_.end(), [this](const PieceTotals& x, const PieceTotals& y) {
        return nameOrder_[static_cast<std::size_t>(x.piece)] < nameOrder_[static_cast<std::size_t>(y.piece)];
    });
    // The name sort above is the base for this stable one. Descending compares with > rather than
    // reversing the result, because a reversal would also turn the names of equal times around.
    if (column != Column::name) {
        std::stable_sort(rows_.begin(), rows_.end(), [&](const PieceTotals& x, const PieceTotals& y) {
            return order == Qt::AscendingOrder ? value(x) < value(y) : value(x) > value(y);
        });
    } else if (order == Qt::DescendingOrder) {
        std::reverse(rows_.begin(), rows_.end());
    }

    // Old and new indexes are paired by position, so both lists need the same order. Sorting only
    // rearranges rows, so rowOf() finds each noted piece again.
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(*rowOf(piecesBefore[static_cast<std::size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    sortColumn_ = column;
    sortOrder_ = order;
    // Sent after the sort state is stored, since views read the titles again; it spans all columns
    // because the arrow also leaves the old one.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

}  // namespace orvanta
