#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace orvanta {

// An outlined text field of the loop section, 130 pixels wide, with its label set into
// the top edge of the outline. It filters nothing that is typed; the Return key and
// the keypad's Enter submit the text.
class LoopPointField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 130;

    // Seconds as a field shows them: up to three decimals, trailing zeros dropped but
    // one decimal kept ("12.0", "12.34", "12.345"), "." as the decimal point.
    static QString secondsText(double seconds);

    LoopPointField(const QString& label, const QString& initialText, QWidget* parent = nullptr);

    QString label() const;
    QString text() const;
    // Replaces the text only when it differs, so that an equal text leaves the caret
    // and the selection alone.
    void setTextIfDifferent(const QString& text);

    void setOnSubmit(std::function<void(const QString& text)> handler);

    QLineEdit* edit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* edit_;
    QLabel* label_;
    std::function<void(const QString&)> onSubmit_;
};

}  // namespace orvanta
