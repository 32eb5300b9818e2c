#pragma once

#include <QListView>

#include <functional>

namespace orvanta {

// The list of the sections panel. A click on a row picks it; from the keyboard Up,
// Down, Home and End move the highlight without picking, Return picks the highlighted
// row, F2 renames it in place (Return keeps the new name, Escape drops it) and Delete
// deletes it. Home and End stay with the list while it has the focus, before the
// page's shortcuts.
class SectionListView : public QListView {
    Q_OBJECT

public:
    using RowHandler = std::function<void(int row)>;

    explicit SectionListView(QWidget* parent = nullptr);

    void setOnPick(RowHandler handler) { onPick_ = std::move(handler); }
    void setOnDelete(RowHandler handler) { onDelete_ = std::move(handler); }
    // Starts renaming the highlighted row, as F2 does.
    void renameCurrent();
    // Whether a row's name is being edited.
    bool isRenaming() const { return state() == EditingState; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void askFor(const RowHandler& handler);

    RowHandler onPick_;
    RowHandler onDelete_;
};

}  // namespace orvanta
