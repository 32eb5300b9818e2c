#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace orvanta {

// The bar at the top of a page: an optional back control, the title, and actions at
// its end.
class AppBar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kHeight = 64;

    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    QString title() const;

    // Puts a back control before the title.
    QToolButton* addBackButton(std::function<void()> onBack);
    // Puts `action` at the end of the bar, 8 pixels from its edge.
    void addAction(QWidget* action);

private:
    QHBoxLayout* row_;
    QLabel* title_;
};

}  // namespace orvanta
