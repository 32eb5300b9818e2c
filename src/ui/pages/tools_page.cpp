#include "ui/pages/tools_page.h"

#include "ui/theme.h"
#include "ui/widgets/app_bar.h"
#include "utils/guard.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kTabMargin = 16;
constexpr int kSectionGap = 16;
constexpr int kSmallGap = 8;

QVBoxLayout* tabColumn(QWidget* tab)
{
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(kTabMargin, kTabMargin, kTabMargin, kTabMargin);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    return column;
}

}  // namespace

ToolsPage::ToolsPage(QWidget* parent)
    : QWidget(parent), appBar_(new AppBar(QStringLiteral("Tools"), this)), tabs_(new QTabBar(this)),
      content_(new QStackedWidget(this))
{
    appBar_->addBackButton([this] {
        if (actions_.onBack)
            actions_.onBack();
    });

    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setDocumentMode(true);
    content_->addWidget(buildLoopDbTab());
    content_->addWidget(buildConversionTab(
        QStringLiteral("CSV ohne Header, Semikolon-separiert. Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."),
        QStringLiteral("CSV -> Loop-JSON konvertieren"), &Actions::onConvertCsv));
    content_->addWidget(buildConversionTab(
        QStringLiteral("SQLite-Datei mit Tabelle \"music\". Spalte 1 = Pfad/Dateiname, Spalte 6 = A, Spalte 7 = B."),
        QStringLiteral("dravik.db -> Loop-JSON konvertieren"), &Actions::onConvertDravikDb));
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

void ToolsPage::setActions(Actions actions)
{
    actions_ = std::move(actions);
}

bool ToolsPage::filenameOnly() const
{
    return filenameOnly_->isChecked();
}

bool ToolsPage::replace() const
{
    return replace_->isChecked();
}

QWidget* ToolsPage::buildLoopDbTab()
{
    auto* tab = new QWidget(this);
    QVBoxLayout* column = tabColumn(tab);
    addActionButton(column, QStringLiteral("Export Loop-DB (JSON)"), [this] {
        if (actions_.onExport)
            actions_.onExport();
    });
    column->addSpacing(kSectionGap);
    filenameOnly_ = new QCheckBox(QStringLiteral("Nur Dateiname-Matching (ignoriert Slot)"), tab);
    replace_ = new QCheckBox(QStringLiteral("Replace vollständig (Loop-DB vorher löschen)"), tab);
    column->addWidget(filenameOnly_, 0, Qt::AlignLeft);
    column->addWidget(replace_, 0, Qt::AlignLeft);
    column->addSpacing(kSmallGap);
    // The options count as they are at the click.
    addActionButton(column, QStringLiteral("Import Loop-DB (JSON)"), [this] {
        if (actions_.onImport)
            actions_.onImport(filenameOnly(), replace());
    });
    return tab;
}

QWidget* ToolsPage::buildConversionTab(const QString& description, const QString& buttonText,
                                       std::function<void()> Actions::*action)
{
    auto* tab = new QWidget(this);
    QVBoxLayout* column = tabColumn(tab);
    auto* text = new QLabel(description, tab);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(kSectionGap);
    addActionButton(column, buttonText, [this, action] {
        if (actions_.*action)
            (actions_.*action)();
    });
    return tab;
}

void ToolsPage::addActionButton(QVBoxLayout* column, const QString& text, std::function<void()> onClick)
{
    auto* button = new QPushButton(text, column->parentWidget());
    setButtonRole(button, ButtonRole::filled);
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { guarded(onClick); });
    column->addWidget(button, 0, Qt::AlignLeft);
}

}  // namespace orvanta
