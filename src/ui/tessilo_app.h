#pragma once

#include <QMainWindow>

#include <functional>
#include <vector>

class QStackedWidget;

namespace orvanta {

// The application shell: the one window, titled "orvanta", with the theme applied and a
// stack of pages. The home page sits at the bottom; another page is pushed on top of it,
// covering the whole window, and popping it shows the page below again.
class TessiloApp : public QMainWindow {
    Q_OBJECT

public:
    using PageFactory = std::function<QWidget*()>;

    // Applies the theme, then makes the home page: widgets made before the theme would
    // all be styled a second time. The shell owns the page.
    explicit TessiloApp(const PageFactory& makeHome, QWidget* parent = nullptr);

    // The shell that shows `page`, or null when the page is not in one.
    static TessiloApp* of(const QWidget* page);

    // Shows `page` above everything so far; the shell owns it from now on.
    // `whenPopped` runs once the page is gone, so the page below can redraw.
    void pushPage(QWidget* page, std::function<void()> whenPopped = {});
    // Closes the top page (it receives a close event) and deletes it later; the home
    // page stays.
    void popPage();

    QWidget* homePage() const;
    QWidget* currentPage() const;
    int pageCount() const;

private:
    QStackedWidget* pages_;
    std::vector<std::function<void()>> whenPopped_;
};

}  // namespace orvanta
