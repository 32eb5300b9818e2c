#include "path_text.h"
#include "temp_dir.h"

#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orvanta::test {
namespace {

// Answers the next file dialog that opens, as the user would: notes the folder it
// shows first, then chooses `choice`, or cancels when it is empty.
class NextDialog {
public:
    explicit NextDialog(QString choice) : choice_(std::move(choice))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(5);
    }

    QString shownFolder() const { return shownFolder_; }

private:
    void answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll_.stop();
        shownFolder_ = dialog->directory().absolutePath();
        if (choice_.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(choice_);
        // QFileDialog hides accept(); a click on its Open button reaches QDialog's.
        static_cast<QDialog*>(dialog)->accept();
    }

    QString choice_;
    QTimer poll_;
    QString shownFolder_;
};

// The real dialogs of the program (Qt's own, there being no native ones here): where
// they open, and that the exchange's dialogs follow the user's last choice.
TEST(QtDialogs, OpenInTheGivenFolderOrWhereTheLastDialogWithoutOneWasAnswered)
{
    TempDir dir;
    for (const char* folder : {"Dokumente", "Musik", "Export", "Sammlung"})
        dir.write(std::string(folder) + "/placeholder.txt", "x");
    const auto path = [&](const char* name) { return qstr(dir / name); };
    const QString loops = path("Sammlung/loops.json");
    dir.write("Sammlung/loops.json", "{}");
    dir.write("Musik/a.mp3", "x");

    enum Kind { openFiles, chooseFolder, saveFile };
    struct Step {
        const char* name;
        Kind kind;
        QString startFolder;
        QString choice;  // empty: cancel
        QString shownFolder;
    };
    const Step steps[] = {
        {"the first exchange dialog opens in the first folder", openFiles, {}, loops, path("Dokumente")},
        {"the next opens where that file lay", saveFile, {}, path("Export/out.json"), path("Sammlung")},
        {"and the next where the last was saved", openFiles, {}, {}, path("Export")},
        {"a cancelled one moved nothing", saveFile, {}, {}, path("Export")},
        {"a slot's dialog opens in its folder", openFiles, path("Musik"), path("Musik/a.mp3"), path("Musik")},
        {"a slot's folder dialog as well", chooseFolder, path("Musik"), path("Sammlung"), path("Musik")},
        {"the slots' choices leave the exchange's folder", openFiles, {}, {}, path("Export")},
    };
    QtDialogs dialogs(path("Dokumente"));
    for (const Step& step : steps) {
        const NextDialog next(step.choice);
        std::optional<QString> chosen;
        switch (step.kind) {
        case openFiles:
            if (const auto files = dialogs.openFiles(QStringLiteral("Wählen"), step.startFolder, {"json", "mp3"}, false))
                chosen = files->value(0);
            break;
        case chooseFolder:
            chosen = dialogs.chooseFolder(QStringLiteral("Ordner"), step.startFolder);
            break;
        case saveFile:
            chosen = dialogs.saveFile(QStringLiteral("Speichern"), step.startFolder, QStringLiteral("out.json"), {"json"});
            break;
        }
        EXPECT_EQ(next.shownFolder(), step.shownFolder) << step.name;
        EXPECT_EQ(chosen.value_or(QString()), step.choice) << step.name;
    }
}

}  // namespace
}  // namespace orvanta::test
