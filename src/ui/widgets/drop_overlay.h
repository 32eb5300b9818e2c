#pragma once

#include <QWidget>

namespace orvanta {

// Laid over its parent while files are dragged over it, it shows what a drop would do:
// a frame and a veil in the theme's primary colours with a caption when the drop would
// be taken, in the error colours with the reason when it would be refused. It covers
// the parent whole and never takes pointer or drag input from what lies below it.
class DropOverlay : public QWidget {
    Q_OBJECT

public:
    enum class Verdict { none, accepted, refused };

    // Follows the parent's size; hidden until a verdict is shown.
    explicit DropOverlay(QWidget* parent);

    void showVerdict(Verdict verdict, const QString& text);
    void clear() { showVerdict(Verdict::none, QString()); }

    Verdict verdict() const { return verdict_; }
    QString text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Verdict verdict_ = Verdict::none;
    QString text_;
};

}  // namespace orvanta
