#include "ui/tessilo_app.h"

#include "ui/theme.h"

#include <QApplication>
#include <QLocale>
#include <QStackedWidget>

namespace orvanta {

TessiloApp::TessiloApp(const PageFactory& makeHome, QWidget* parent)
    : QMainWindow(parent), pages_(new QStackedWidget(this))
{
    applyTheme(*qApp);
    // The one supported locale.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    setLocale(locale);

    setWindowTitle(QStringLiteral("orvanta"));
    setCentralWidget(pages_);
    pages_->addWidget(makeHome());
    resize(1280, 800);
}

TessiloApp* TessiloApp::of(const QWidget* page)
{
    return page != nullptr ? qobject_cast<TessiloApp*>(page->window()) : nullptr;
}

void TessiloApp::pushPage(QWidget* page, std::function<void()> whenPopped)
{
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    whenPopped_.push_back(std::move(whenPopped));
}

void TessiloApp::popPage()
{
    if (pages_->count() <= 1)
        return;
    QWidget* top = pages_->widget(pages_->count() - 1);
    // The page learns that it is closed at once; work it started may still be running.
    top->close();
    pages_->removeWidget(top);
    pages_->setCurrentIndex(pages_->count() - 1);
    // The page may be the one whose back control called us: delete it later.
    top->deleteLater();
    std::function<void()> whenPopped = std::move(whenPopped_.back());
    whenPopped_.pop_back();
    if (whenPopped)
        whenPopped();
}

QWidget* TessiloApp::homePage() const
{
    return pages_->widget(0);
}

QWidget* TessiloApp::currentPage() const
{
    return pages_->currentWidget();
}

int TessiloApp::pageCount() const
{
    return pages_->count();
}

}  // namespace orvanta
