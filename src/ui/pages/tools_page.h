#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QVBoxLayout;
class QStackedWidget;
class QTabBar;

namespace orvanta {

class AppBar;

// The page of the loop exchange: export and import of the loop database, and the
// conversion of a CSV file and of a dravik database into loop files, on three tabs.
// The two import options start off at every opening, because every opening makes a
// new page.
class ToolsPage : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onBack;
        std::function<void()> onExport;
        std::function<void(bool filenameOnly, bool replace)> onImport;
        std::function<void()> onConvertCsv;
        std::function<void()> onConvertDravikDb;
    };

    explicit ToolsPage(QWidget* parent = nullptr);

    void setActions(Actions actions);

    bool filenameOnly() const;
    bool replace() const;

    AppBar* appBar() const { return appBar_; }
    QTabBar* tabBar() const { return tabs_; }
    QStackedWidget* tabContent() const { return content_; }
    QCheckBox* filenameOnlyBox() const { return filenameOnly_; }
    QCheckBox* replaceBox() const { return replace_; }

private:
    QWidget* buildLoopDbTab();
    QWidget* buildConversionTab(const QString& description, const QString& buttonText,
                                std::function<void()> Actions::*action);
    void addActionButton(QVBoxLayout* column, const QString& text, std::function<void()> onClick);

    Actions actions_;
    AppBar* appBar_;
    QTabBar* tabs_;
    QStackedWidget* content_;
    QCheckBox* filenameOnly_ = nullptr;
    QCheckBox* replace_ = nullptr;
};

}  // namespace orvanta
