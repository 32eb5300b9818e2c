/*
 * Sets up the main window and runs its page stack, with the home page at index 0 and the visible
 * page on top. Pages go in through pushPage and leave through popPage, and each pushed page has
 * one entry in whenPopped_, possibly empty, so that vector is always one shorter than the stack.
 * Adding or removing pages in the stack directly would break this pairing.
 */
#include "ui/tessilo_app.h"

#include "ui/pages/tools_page.h"
#include "ui/theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icons.h"
#include "utils/guard.h"

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

TessiloApp::TessiloApp(QWidget* parent) : QMainWindow(parent), pages_(new QStackedWidget(this))
{
    applyTheme(*qApp);
    // The one supported locale.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    setLocale(locale);

    setWindowTitle(QStringLiteral("orvanta"));
    setCentralWidget(pages_);
    pages_->addWidget(buildHomePage());
    resize(1280, 800);
}

QWidget* TessiloApp::buildHomePage()
{
    auto* home = new QWidget(pages_);
    auto* bar = new AppBar(QStringLiteral("orvanta"), home);

    auto* menuButton = new QToolButton(bar);
    menuButton->setIcon(moreVertIcon(appColors().onSurfaceVariant));
    menuButton->setIconSize(QSize(24, 24));
    menuButton->setAccessibleName(QStringLiteral("Show menu"));
    menu_ = new QMenu(menuButton);
    QAction* tools = menu_->addAction(QStringLiteral("Tools"));
    tools->setData(QStringLiteral("tools"));
    connect(tools, &QAction::triggered, this, [this] { guarded([this] { openTools(); }); });
    // The menu opens below the button with their right edges in line, so that it stays
    // inside the window.
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        // Polishing applies the style sheet's paddings before sizeHint() is read; a menu not shown
        // yet could otherwise report another width and miss the edge. A 200 px menu under a 40 px
        // button starts at x = -160.
        menu_->ensurePolished();
        const QPoint belowRightEdge(menuButton->width() - menu_->sizeHint().width(), menuButton->height());
        menu_->popup(menuButton->mapToGlobal(belowRightEdge));
    });
    bar->addAction(menuButton);

    auto* column = new QVBoxLayout(home);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addStretch(1);
    return home;
}

void TessiloApp::pushPage(QWidget* page, std::function<void()> whenPopped)
{
    pages_->addWidget(page);
    // Adding a page to a filled stack does not show it, so it is made current here.
    pages_->setCurrentWidget(page);
    whenPopped_.push_back(std::move(whenPopped));
}

void TessiloApp::popPage()
{
    if (pages_->count() <= 1)
        return;
    QWidget* top = pages_->widget(pages_->count() - 1);
    pages_->removeWidget(top);
    pages_->setCurrentIndex(pages_->count() - 1);
    // The page may be the one whose back control called us: delete it later.
    top->deleteLater();
    // The callback is taken off the vector before it runs, so it may push or pop pages itself
    // while vector and stack still match.
    std::function<void()> whenPopped = std::move(whenPopped_.back());
    whenPopped_.pop_back();
    if (whenPopped)
        whenPopped();
}

QWidget* TessiloApp::currentPage() const
{
    return pages_->currentWidget();
}

int TessiloApp::pageCount() const
{
    return pages_->count();
}

void TessiloApp::openTools()
{
    auto* tools = new ToolsPage;
    ToolsPage::Actions actions;
    actions.onBack = [this] { popPage(); };
    tools->setActions(std::move(actions));
    pushPage(tools);
}

}  // namespace orvanta
