#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace orvanta {

// A message above the page content with one action, "OK", that confirms it.
class MessageBanner : public QFrame {
    Q_OBJECT

public:
    explicit MessageBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

    void setOnConfirm(std::function<void()> handler);

    QPushButton* okButton() const { return ok_; }

private:
    QLabel* text_;
    QPushButton* ok_;
    std::function<void()> onConfirm_;
};

}  // namespace orvanta
