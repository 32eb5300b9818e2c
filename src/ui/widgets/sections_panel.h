#pragma once

#include "models/section.h"
#include "models/track_loop.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class SectionListModel;
class SectionListView;

// "Abschnitte": the loaded track's named loops, compact. A name field with "Abschnitt
// speichern" keeps the current A and B under the name typed (Return in the field
// saves too; an empty field takes the name it proposes as its placeholder); the list
// below shows the sections, the one that is the current loop in bold, and picks one
// with a click or Return; "Umbenennen" (F2) and "Löschen" (Delete) act on the
// highlighted row and are disabled while none is.
//
// It only asks: every change goes to a handler, and what it shows comes from
// setSections() and setLoop().
class SectionsPanel : public QWidget {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(const QString& name)> onSave;
        std::function<void(const QString& name)> onPick;
        // Whether the section now has the new name.
        std::function<bool(const QString& name, const QString& newName)> onRename;
        std::function<void(const QString& name)> onDelete;
    };

    explicit SectionsPanel(QWidget* parent = nullptr);

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    void setSections(const SectionList& sections);
    void setLoop(TrackLoopPtr loop);

    SectionListView* list() const { return list_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* emptyHint() const { return emptyHint_; }

private:
    QWidget* buildActionRow();
    void save();
    void askForRow(int row, const std::function<void(const QString&)>& handler);
    // Highlights the current loop's row when there is one, and enables what can act.
    void showCurrent();
    void showActions();

    Handlers handlers_;
    SectionListModel* model_ = nullptr;
    SectionListView* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* emptyHint_ = nullptr;
};

}  // namespace orvanta
