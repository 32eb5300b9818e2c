/*
 * Presents the sections as editable rows but does not rename anything in its own copy: setData()
 * passes the typed name to the rename handler, and the new text appears when setSections()
 * delivers the changed list. The current loop arrives separately through setLoop() and is matched
 * to sections by its points, which decides both the bold font and currentLoopRow().
 */
#include "ui/widgets/section_list_model.h"

#include <QFont>

#include <cmath>

namespace orvanta {

void SectionListModel::setSections(const SectionList& sections)
{
    if (sections == sections_)
        return;
    // A rename arrives while its row's editor is committing: the rows stay rows, so
    // that the view keeps its editor and highlight instead of losing both to a reset.
    if (sections.size() == sections_.size()) {
        sections_ = sections;
        // Lists of equal size that differ have at least one row, so the last index is valid.
        emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    sections_ = sections;
    endResetModel();
}

void SectionListModel::setLoop(TrackLoopPtr loop)
{
    loop_ = std::move(loop);
    // The loop affects only these two roles, so the row texts need no refresh.
    if (!sections_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::FontRole, CurrentLoopRole});
}

int SectionListModel::currentLoopRow() const
{
    for (std::size_t row = 0; row < sections_.size(); ++row) {
        if (isCurrentLoop(sections_[row]))
            return static_cast<int>(row);
    }
    return -1;
}

bool SectionListModel::isCurrentLoop(const Section& section) const
{
    // Any two negative B values match, since both mean the end of the track; otherwise the points
    // must be exactly equal.
    return loop_ && loop_->a == section.a && (loop_->b == section.b || (loop_->b < 0 && section.b < 0));
}

QString SectionListModel::pointText(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("Ende");
    // Rounding to whole milliseconds comes first so that it carries over: 59.9996 becomes 60000
    // and reads "1:00", not "0:60".
    const long long millis = std::llround(seconds * 1000.0);
    QString text = QStringLiteral("%1:%2").arg(millis / 60'000).arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'));
    if (const long long fraction = millis % 1000; fraction != 0) {
        // Padding must precede trimming: 50 ms becomes "050" and then "05", whereas an unpadded
        // "50" would read as half a second.
        QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

int SectionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(sections_.size());
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Section& section = sections_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return section.name + QStringLiteral("  ·  ") + pointText(section.a) + QStringLiteral(" – ") +
               pointText(section.b);
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return section.name;
    case Qt::FontRole: {
        if (!isCurrentLoop(section))
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case CurrentLoopRole:
        return isCurrentLoop(section);
    default:
        return {};
    }
}

bool SectionListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || !onRename_)
        return false;
    // A copy, because the handler may call setSections() and replace the list while it is still
    // using the old name.
    const QString name = sections_[static_cast<std::size_t>(index.row())].name;
    // The handler's answer comes back through setSections; a refusal changes nothing.
    return onRename_(name, value.toString());
}

Qt::ItemFlags SectionListModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace orvanta
