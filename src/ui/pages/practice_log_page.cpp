/*
 * Shows recorded practice time as total tiles, a bar chart, a sortable table of pieces and a table
 * of the chosen piece's days, and starts the CSV export. The constructor takes the history from
 * the controller and builds the widgets from it, top to bottom. After that a change of the current
 * row in the piece table leads to selectPiece, which refills chart, legend and day table together.
 * That method touches widgets from three cards, so a piece can be selected once all of them are
 * built. The export may run an event loop of its own, so it checks that the page is still there
 * before it reports.
 */
#include "ui/pages/practice_log_page.h"

#include "ui/alert_dialogs.h"
#include "ui/controllers/player_controller.h"
#include "ui/theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/practice_chart.h"
#include "ui/widgets/practice_piece_model.h"
#include "utils/guard.h"
#include "utils/practice_time_text.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {

constexpr int kPageInset = 16;
constexpr int kCardInset = 16;
constexpr int kGap = 12;
constexpr int kSmallGap = 8;
constexpr int kChartMinimumHeight = 200;
constexpr int kTableMinimumHeight = 180;
constexpr int kSwatchSize = 12;
constexpr int kLegendGap = 24;
// The mark a sorted column's title gets (either way, as wide).
const QString kSortMark = QStringLiteral(" ▾");

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    setSurfaceRole(frame, SurfaceRole::card);
    return frame;
}

QVBoxLayout* cardColumn(QFrame* frame)
{
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    column->setSpacing(kSmallGap);
    return column;
}

QLabel* cardTitle(const QString& text, QWidget* parent)
{
    auto* title = new ElidedLabel(text, parent);
    setTextRole(title, TextRole::titleMedium);
    return title;
}

// A table of the page: whole rows are chosen, nothing is edited, no grid. The first
// column takes the width left; the others are fitted to their texts by fitColumn.
void setUpTable(QTableView* table)
{
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setMinimumHeight(kTableMinimumHeight);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // -1 makes the header measure all rows when a column is fitted. With a limited precision a
    // wide text far down the table could be missed and then cut off.
    table->horizontalHeader()->setResizeContentsPrecision(-1);
    // Must follow the call for the whole header, which would set column 0 back to Fixed. Column 0
    // has to exist by now, so the table needs its model or its column count before it gets here.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Makes the column as wide as its widest cell and its title need, by the style's own
// measure of every row, the title with room for the sort mark the model appends where the column
// sorts. Measured once per filling: the header's own fitting to contents measured the
// rows again on every sort and layout change, which cost the page's opening more than
// all the rest.
void fitColumn(QTableView* table, int column, bool sortable)
{
    // The theme's fonts and paddings have to be applied before anything is measured; a table that
    // was never shown may not have them yet.
    table->ensurePolished();
    table->resizeColumnToContents(column);
    if (!sortable)
        return;
    QHeaderView* header = table->horizontalHeader();
    // Section titles are set in bold by the theme; the widget's own font is not.
    QFont bold = header->font();
    bold.setBold(true);
    // The hint covers the title without the mark, so the mark's width is added. With a hint of 90,
    // a mark of 14 and cells 80 wide, the column was fitted to 90 and grows to 104; with cells 120
    // wide it stays at 120.
    const int titleWithMark = header->sectionSizeHint(column) + QFontMetrics(bold).horizontalAdvance(kSortMark);
    header->resizeSection(column, std::max(header->sectionSize(column), titleWithMark));
}

}  // namespace

PracticeLogPage::PracticeLogPage(PlayerController& controller, AlertDialogs& alerts, QWidget* parent)
    : QWidget(parent), controller_(controller), alerts_(alerts), history_(controller.practiceHistory()),
      appBar_(new AppBar(QStringLiteral("Übungsprotokoll"), this))
{
    appBar_->addBackButton([this] { emit backRequested(); });
    export_ = new QPushButton(QStringLiteral("CSV exportieren"), appBar_);
    setButtonRole(export_, ButtonRole::tonal);
    // Decided once, when the page is built: with an empty history the button stays disabled.
    export_->setEnabled(!history_.isEmpty());
    // The slot object outlives a page deleted while the save dialog is open.
    connect(export_, &QPushButton::clicked, this, [this] { guarded([this] { exportCsv(); }); });
    appBar_->addAction(export_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar_);
    // The stretch gives the body all the height the app bar leaves.
    column->addWidget(buildBody(), 1);
}

void PracticeLogPage::closeEvent(QCloseEvent* event)
{
    // A closed page can live on until it is deleted, so a null check alone doesn't tell that it
    // was closed.
    closed_ = true;
    event->accept();
}

QWidget* PracticeLogPage::buildBody()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPageInset, kPageInset, kPageInset, kPageInset);
    column->setSpacing(kGap);
    column->addWidget(buildTotals(body));
    column->addWidget(buildChartCard(body));
    auto* lower = new QHBoxLayout;
    lower->setSpacing(kGap);
    // The stretches share the width 3 to 2: of 1000 pixels without the gap, the pieces get 600 and
    // the days 400.
    lower->addWidget(buildPiecesCard(body), 3);
    lower->addWidget(buildDaysCard(body), 2);
    column->addLayout(lower, 1);
    scroll->setWidget(body);
    return scroll;
}

QWidget* PracticeLogPage::buildTotals(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kGap);
    const PracticeTotals totals = history_.totals();
    // Captures by reference, which holds because the lambda is called just within this function.
    // It returns the value label, so that the caller can keep it.
    const auto tile = [&](const QString& caption, double seconds) {
        QFrame* frame = card(row);
        QVBoxLayout* column = cardColumn(frame);
        column->setSpacing(2);
        auto* name = new QLabel(caption, frame);
        setTextRole(name, TextRole::bodyMuted);
        auto* value = new QLabel(formatPracticeTime(seconds), frame);
        setTextRole(value, TextRole::titleLarge);
        value->setAccessibleName(caption);
        column->addWidget(name);
        column->addWidget(value);
        tiles->addWidget(frame, 1);
        return value;
    };
    today_ = tile(QStringLiteral("Heute"), totals.today);
    week_ = tile(QStringLiteral("Diese Woche"), totals.thisWeek);
    allTime_ = tile(QStringLiteral("Gesamt"), totals.allTime);
    return row;
}

QWidget* PracticeLogPage::buildChartCard(QWidget* parent)
{
    QFrame* frame = card(parent);
    QVBoxLayout* column = cardColumn(frame);
    auto* header = new QHBoxLayout;
    header->setSpacing(kSmallGap);
    auto* title = new QLabel(QStringLiteral("Letzte %1 Tage").arg(kChartDays), frame);
    setTextRole(title, TextRole::titleMedium);
    header->addWidget(title);
    header->addSpacing(kLegendGap);
    // The legend names the piece whose part is marked, once one is chosen.
    swatch_ = new QFrame(frame);
    swatch_->setFixedSize(kSwatchSize, kSwatchSize);
    swatch_->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(appColors().primary.name()));
    swatch_->hide();
    header->addWidget(swatch_);
    legend_ = new ElidedLabel(QString(), frame);
    header->addWidget(legend_, 1);
    column->addLayout(header);

    chart_ = new PracticeChart(frame);
    chart_->setMinimumHeight(kChartMinimumHeight);
    // No piece is chosen yet, so the chart gets neither a piece nor a name; selectPiece passes
    // both.
    chart_->setBars(history_.lastDays(kChartDays, std::nullopt), std::nullopt);
    column->addWidget(chart_);
    return frame;
}

QWidget* PracticeLogPage::buildPiecesCard(QWidget* parent)
{
    QFrame* frame = card(parent);
    QVBoxLayout* column = cardColumn(frame);
    column->addWidget(cardTitle(QStringLiteral("Stücke"), frame));

    pieceModel_ = new PracticePieceModel(this);
    pieceModel_->setPieces(history_.pieces(), history_.pieceTotals());
    pieceTable_ = new QTableView(frame);
    pieceTable_->setAccessibleName(QStringLiteral("Stücke"));
    // Comes before setUpTable, which needs the columns, and before the connection below, since
    // setting a model creates the selection model. Setting another model later would replace that
    // selection model and leave the connection behind.
    pieceTable_->setModel(pieceModel_);
    setUpTable(pieceTable_);
    fitColumn(pieceTable_, PracticePieceModel::thisWeek, true);
    fitColumn(pieceTable_, PracticePieceModel::allTime, true);
    // Turning sorting on sorts at once by the header's current section, so the wanted order is set
    // after it.
    pieceTable_->setSortingEnabled(true);
    pieceTable_->sortByColumn(PracticePieceModel::allTime, Qt::DescendingOrder);
    // The model marks the sorted column in its title, so the header's own arrow is hidden. This
    // has to follow setSortingEnabled, which switches the arrow on.
    pieceTable_->horizontalHeader()->setSortIndicatorShown(false);
    pieceTable_->setTextElideMode(Qt::ElideMiddle);
    // A click or the arrow keys choose the piece.
    connect(pieceTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                guarded([&] {
                    // Without a current row the last chosen piece stays on display. Rows move with
                    // the sorting, so the model translates the row into the piece's index.
                    if (current.isValid())
                        selectPiece(pieceModel_->pieceAt(current.row()));
                });
            });
    column->addWidget(pieceTable_, 1);
    return frame;
}

QWidget* PracticeLogPage::buildDaysCard(QWidget* parent)
{
    QFrame* frame = card(parent);
    QVBoxLayout* column = cardColumn(frame);
    daysTitle_ = cardTitle(QStringLiteral("Tage"), frame);
    column->addWidget(daysTitle_);
    daysHint_ = new QLabel(QStringLiteral("Ein Stück in der Tabelle wählen, um seine Tage zu sehen."), frame);
    daysHint_->setWordWrap(true);
    setTextRole(daysHint_, TextRole::bodyMuted);
    column->addWidget(daysHint_);
    // The two columns exist from the start, as the labels and setUpTable need them; the rows come
    // with the first chosen piece.
    dayTable_ = new QTableWidget(0, 2, frame);
    dayTable_->setAccessibleName(QStringLiteral("Tage des Stücks"));
    dayTable_->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Zeit")});
    // The header items are created by setting the labels; before that this call returns null.
    dayTable_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dayTable_->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setUpTable(dayTable_);
    fitColumn(dayTable_, 1, false);
    column->addWidget(dayTable_, 1);
    return frame;
}

// Takes an index into the history's pieces, not a table row. An index out of range or the piece
// already shown changes nothing.
void PracticeLogPage::selectPiece(int piece)
{
    if (piece < 0 || piece >= history_.pieces().size() || selectedPiece_ == piece)
        return;
    // Set before the table is touched, because selectRow below can bring control back here. For
    // piece 2 in row 0, selectRow(0) reports the row change, pieceAt(0) gives 2 again, and that
    // inner call returns at the check above.
    selectedPiece_ = piece;
    const QString& name = history_.pieces().at(piece);
    chart_->setBars(history_.lastDays(kChartDays, piece), name);
    swatch_->show();
    legend_->setText(name);
    daysHint_->hide();
    showDaysOf(piece);
    // After a click the current row already matches and nothing more happens; a call from code
    // moves the selection along. A piece without a row leaves the table as it is.
    if (const std::optional<int> row = pieceModel_->rowOf(piece); row && pieceTable_->currentIndex().row() != *row)
        pieceTable_->selectRow(*row);
}

// The piece's days, the latest first.
void PracticeLogPage::showDaysOf(int piece)
{
    daysTitle_->setText(QStringLiteral("Tage: ") + history_.pieces().at(piece));
    const std::vector<DayTime> days = history_.daysOf(piece);
    // Shrinking deletes the surplus rows with their items, and setItem deletes the item it
    // replaces. Going from 5 days to 3 drops rows 3 and 4 and refills 0 to 2.
    dayTable_->setRowCount(static_cast<int>(days.size()));
    int row = 0;
    // Walks the days from the back while the row counts up: with three days, the last one lands in
    // row 0 and the first in row 2.
    for (auto day = days.rbegin(); day != days.rend(); ++day, ++row) {
        dayTable_->setItem(row, 0, new QTableWidgetItem(formatPracticeDay(day->date)));
        auto* time = new QTableWidgetItem(formatPracticeTime(day->seconds));
        time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dayTable_->setItem(row, 1, time);
    }
    // The new times may be wider or narrower than those of the piece before, so the column is
    // measured again.
    fitColumn(dayTable_, 1, false);
}

void PracticeLogPage::exportCsv()
{
    // Becomes null when the page is destroyed. It is a local, so it can still be read when the
    // members can't.
    const QPointer<PracticeLogPage> self(this);
    std::optional<PracticeExportResult> result;
    QString failure;
    try {
        result = controller_.exportPracticeLog();
    } catch (const std::exception& error) {
        // Just the text is kept here; the alert waits until the page is known to be there, because
        // alerts_ is reached through it.
        failure = QString::fromUtf8(error.what());
    }
    // The save dialog ran a nested event loop: the page may be gone.
    if (!self || self->isClosed())
        return;
    // An export that returns no result and leaves no failure text ends without an alert.
    if (!failure.isEmpty())
        alerts_.showAlert(QStringLiteral("Export fehlgeschlagen"), failure);
    else if (result)
        alerts_.showAlert(QStringLiteral("Export abgeschlossen"),
                          QStringLiteral("Datei: %1\nZeilen: %2").arg(result->path).arg(result->rows));
}

}  // namespace orvanta
