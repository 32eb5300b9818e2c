/*
 * Builds three tabs of buttons and runs one controller call per button, reporting the outcome in
 * an alert. The constructor fills the tab bar and the stacked content in the same order, so the
 * tab index alone picks the content. A click passes through guarded into the action, which hands
 * the work to the controller and then waits for it to return. By then the page may be closed or
 * deleted, so the action asks stillShown before it touches a member again. Closing sets the flag
 * that this check reads.
 */
#include "ui/pages/tools_page.h"

#include "services/format_error.h"
#include "services/sqlite_error.h"
#include "ui/alert_dialogs.h"
#include "ui/controllers/player_controller.h"
#include "ui/theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/option_row.h"
#include "utils/guard.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kTabMargin = 16;
constexpr int kSectionGap = 16;
constexpr int kSmallGap = 8;

// The spacing is zero so that the builders set each gap themselves with addSpacing. Top alignment
// keeps the rows together instead of spreading them over a tall tab.
QVBoxLayout* tabColumn(QWidget* tab)
{
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(kTabMargin, kTabMargin, kTabMargin, kTabMargin);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    return column;
}

// Each text is filled in one step: a second arg() would also replace a "%1" that the
// first one brought in with a chosen path.
QString conversionText(const ConversionResult& result)
{
    // With the path "x%2.json", 12 converted and 3 skipped, the first line stays "Datei: x%2.json"
    // and the second reads "Konvertiert: 12".
    return QStringLiteral("Datei: %1\nKonvertiert: %2\nÜbersprungen: %3")
        .arg(result.outputPath, QString::number(result.converted), QString::number(result.skipped));
}

// A handler may only open its dialog while the page is still shown: the page can be
// closed, or even deleted, while the operation waits for its file dialogs.
bool stillShown(const QPointer<ToolsPage>& page)
{
    // The order matters: the pointer turns null when the page is deleted, and only a live page can
    // be asked whether it is closed.
    return page && !page->isClosed();
}

}  // namespace

ToolsPage::ToolsPage(PlayerController& controller, AlertDialogs& alerts, QWidget* parent)
    : QWidget(parent), controller_(controller), alerts_(alerts), appBar_(new AppBar(QStringLiteral("Tools"), this)),
      tabs_(new QTabBar(this)), content_(new QStackedWidget(this))
{
    appBar_->addBackButton([this] { emit backRequested(); });

    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setDocumentMode(true);
    // The content is added in the order of the tab names below, Loop-DB, CSV, dravik.db. The
    // connection passes on nothing but the index, so a new or moved tab needs the same change in
    // both places.
    content_->addWidget(buildLoopDbTab());
    content_->addWidget(buildConversionTab(
        QStringLiteral("CSV ohne Header, Semikolon-separiert. Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."),
        QStringLiteral("CSV -> Loop-JSON konvertieren"), &ToolsPage::convertCsv));
    content_->addWidget(buildConversionTab(
        QStringLiteral("SQLite-Datei mit Tabelle \"music\". Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."),
        QStringLiteral("dravik.db -> Loop-JSON konvertieren"), &ToolsPage::convertDravikDb));
    for (const QString& name : {QStringLiteral("Loop-DB"), QStringLiteral("CSV"), QStringLiteral("dravik.db")})
        tabs_->addTab(name);
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabBar::currentChanged, content_, &QStackedWidget::setCurrentIndex);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar_);
    page->addWidget(tabs_);
    page->addWidget(content_, 1);
}

// Reads the check box that buildLoopDbTab creates, so it must not be called before the constructor
// has built that tab.
bool ToolsPage::filenameOnly() const
{
    return filenameOnly_->isChecked();
}

bool ToolsPage::replace() const
{
    return replace_->isChecked();
}

// Searches the tabs in the background as well as the current one. The text must match exactly, and
// the first match wins.
QPushButton* ToolsPage::button(const QString& text) const
{
    for (QPushButton* candidate : content_->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void ToolsPage::closeEvent(QCloseEvent* event)
{
    // Nothing resets this flag: a page that was closed once stays silent, even if an action
    // started earlier returns a result.
    closed_ = true;
    event->accept();
}

QWidget* ToolsPage::buildLoopDbTab()
{
    auto* tab = new QWidget(this);
    QVBoxLayout* column = tabColumn(tab);
    addActionButton(column, QStringLiteral("Export Loop-DB (JSON)"), &ToolsPage::exportLoops);
    column->addSpacing(kSectionGap);
    // These rows are kept as members because importLoops reads them through filenameOnly and
    // replace.
    filenameOnly_ = new OptionRow(QStringLiteral("Nur Dateiname-Matching (ignoriert Slot)"), tab);
    replace_ = new OptionRow(QStringLiteral("Replace vollständig (Loop-DB vorher löschen)"), tab);
    column->addWidget(filenameOnly_);
    column->addWidget(replace_);
    column->addSpacing(kSmallGap);
    addActionButton(column, QStringLiteral("Import Loop-DB (JSON)"), &ToolsPage::importLoops);
    return tab;
}

// The two conversion tabs differ only in their description, button text and the method passed as
// action, which runs on this page at a click.
QWidget* ToolsPage::buildConversionTab(const QString& description, const QString& buttonText,
                                       void (ToolsPage::*action)())
{
    auto* tab = new QWidget(this);
    QVBoxLayout* column = tabColumn(tab);
    auto* text = new QLabel(description, tab);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(kSectionGap);
    addActionButton(column, buttonText, action);
    return tab;
}

// The button's parent is the widget the column is installed on, so the column must have been
// created on its tab, as tabColumn does. Exceptions that an action does not catch itself end up in
// guarded.
void ToolsPage::addActionButton(QVBoxLayout* column, const QString& text, void (ToolsPage::*action)())
{
    auto* button = new QPushButton(text, column->parentWidget());
    setButtonRole(button, ButtonRole::filled);
    // The slot object outlives a page deleted while its action waits in a dialog.
    connect(button, &QPushButton::clicked, this, [this, action] { guarded([&] { (this->*action)(); }); });
    column->addWidget(button, 0, Qt::AlignLeft);
}

void ToolsPage::exportLoops()
{
    // Taken before the call, because afterwards this may already be gone. The pointer is a local
    // variable, so it can still be checked then. An empty result shows nothing.
    const QPointer<ToolsPage> self(this);
    const std::optional<ExportResult> result = controller_.exportLoops();
    if (result && stillShown(self))
        alerts_.showAlert(QStringLiteral("Export abgeschlossen"),
                          QStringLiteral("Datei: %1\nEinträge: %2").arg(result->path, QString::number(result->count)));
}

// The outcome is collected first and shown later, so that success and rejection pass the same
// stillShown check. A FormatError becomes an alert with its message; other exceptions leave the
// method for guarded. If neither result nor rejection is set, no alert appears.
void ToolsPage::importLoops()
{
    const QPointer<ToolsPage> self(this);
    std::optional<ImportResult> result;
    std::optional<QString> rejection;
    try {
        // The options count as they are at the click.
        result = controller_.importLoops(filenameOnly(), replace());
    } catch (const FormatError& error) {
        rejection = error.message();
    }
    // Must stay ahead of every use of alerts_, which is a member of a page that may no longer
    // exist.
    if (!stillShown(self))
        return;
    if (rejection) {
        alerts_.showAlert(QStringLiteral("Import fehlgeschlagen"), *rejection);
    } else if (result) {
        const QStringList lines = PlayerController::buildImportStatsLines(result->stats, result->validCount);
        alerts_.showAlert(QStringLiteral("Import abgeschlossen"), lines.join(QLatin1Char('\n')));
    }
}

void ToolsPage::convertCsv()
{
    const QPointer<ToolsPage> self(this);
    const std::optional<CsvConversionResult> result = controller_.convertCsv();
    if (result && stillShown(self))
        alerts_.showAlert(QStringLiteral("CSV konvertiert"), conversionText(*result));
}

// Works like importLoops, but two kinds of error count as a failure to report: a FormatError and a
// SqliteError. Both leave their message in the same variable, so the alert does not tell them
// apart.
void ToolsPage::convertDravikDb()
{
    const QPointer<ToolsPage> self(this);
    std::optional<DravikDbConversionResult> result;
    std::optional<QString> failure;
    try {
        result = controller_.convertDravikDb();
    } catch (const FormatError& error) {
        failure = error.message();
    } catch (const SqliteError& error) {
        failure = error.message();
    }
    if (!stillShown(self))
        return;
    if (failure)
        alerts_.showAlert(QStringLiteral("Konvertierung fehlgeschlagen"), *failure);
    else if (result)
        alerts_.showAlert(QStringLiteral("dravik.db konvertiert"), conversionText(*result));
}

}  // namespace orvanta
