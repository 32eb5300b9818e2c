#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;
class QStackedWidget;
class QTabBar;

namespace orvanta {

class AlertDialogs;
class AppBar;
class PlayerController;

// The page of the loop exchange: export and import of the loop database, and the
// conversion of a CSV file and of a dravik database into loop files, on three tabs.
// Every action is one call on the player's controller; a result, and the failures the
// user can act on, are reported in an alert dialog. The two import options start off
// at every opening, because every opening makes a new page.
//
// An action waits for its file dialogs, which run a nested event loop: the page may be
// closed meanwhile. A closed page opens no dialog, but the action still runs to its end.
class ToolsPage : public QWidget {
    Q_OBJECT

public:
    ToolsPage(PlayerController& controller, AlertDialogs& alerts, QWidget* parent = nullptr);

    bool filenameOnly() const;
    bool replace() const;
    // True once the page has received its close event.
    bool isClosed() const { return closed_; }

    AppBar* appBar() const { return appBar_; }
    QTabBar* tabBar() const { return tabs_; }
    QStackedWidget* tabContent() const { return content_; }
    QCheckBox* filenameOnlyBox() const { return filenameOnly_; }
    QCheckBox* replaceBox() const { return replace_; }
    // The action button with this text, or null.
    QPushButton* button(const QString& text) const;

signals:
    // The back control was used: whoever opened the page closes it.
    void backRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildLoopDbTab();
    QWidget* buildConversionTab(const QString& description, const QString& buttonText, void (ToolsPage::*action)());
    void addActionButton(QVBoxLayout* column, const QString& text, void (ToolsPage::*action)());

    void exportLoops();
    void importLoops();
    void convertCsv();
    void convertDravikDb();

    PlayerController& controller_;
    AlertDialogs& alerts_;
    AppBar* appBar_;
    QTabBar* tabs_;
    QStackedWidget* content_;
    QCheckBox* filenameOnly_ = nullptr;
    QCheckBox* replace_ = nullptr;
    bool closed_ = false;
};

}  // namespace orvanta
