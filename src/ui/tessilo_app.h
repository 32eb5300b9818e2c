#pragma once

#include <QMainWindow>

#include <functional>
#include <vector>

class QMenu;
class QStackedWidget;

namespace orvanta {

class AppBar;

// The application shell: the one window, titled "orvanta", with the theme applied and a
// stack of pages. The home page sits at the bottom; another page is pushed on top of it,
// covering the whole window, and popping it shows the page below again.
class TessiloApp : public QMainWindow {
    Q_OBJECT

public:
    explicit TessiloApp(QWidget* parent = nullptr);

    // Shows `page` above everything so far; the shell owns it from now on.
    // `whenPopped` runs once the page is gone, so the page below can redraw.
    void pushPage(QWidget* page, std::function<void()> whenPopped = {});
    // Closes the top page; the home page stays.
    void popPage();

    QWidget* currentPage() const;
    int pageCount() const;

    // The home page's popup menu; its only entry is "Tools".
    QMenu* menu() const { return menu_; }
    // What the menu entry "Tools" does: push a fresh tools page.
    void openTools();

private:
    QWidget* buildHomePage();

    QStackedWidget* pages_;
    QMenu* menu_ = nullptr;
    std::vector<std::function<void()>> whenPopped_;
};

}  // namespace orvanta
