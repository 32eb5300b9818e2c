#pragma once

#include <QWidget>

class QBoxLayout;

namespace orvanta {

// Two widgets side by side, sharing the width, where each gets at least its minimum
// column width, and one below the other where not: panels that belong together sit
// in one row on a wide window without squeezing each other on a narrow one.
class ColumnPair : public QWidget {
    Q_OBJECT

public:
    ColumnPair(QWidget* first, QWidget* second, int minColumnWidth, int gap, QWidget* parent = nullptr);

    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
    int minColumnWidth_;
    int gap_;
};

}  // namespace orvanta
