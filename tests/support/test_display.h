#pragma once

#include "path_text.h"
#include "temp_dir.h"
#include "virtual_display.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace orvanta::test {

// A display server of the test's own (Xvfb) with xdotool to find windows and press
// keys, and the environment for the program on it, with `home` as its home. For
// test targets that define ORVANTA_BINARY, the program's path.
class TestDisplay {
public:
    explicit TestDisplay(const TempDir& home)
    {
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool_.isEmpty() || display_.name().isEmpty())
            return;
        environment_ = display_.programEnvironment(qstr(home.path()));
        ready_ = true;
    }
    bool ready() const { return ready_; }
    const QString& name() const { return display_.name(); }
    QProcessEnvironment& environment() { return environment_; }

    void start(QProcess& program, const QStringList& arguments = {}) const
    {
        program.setProcessEnvironment(environment_);
        program.start(QStringLiteral(ORVANTA_BINARY), arguments);
    }

    // xdotool on this display; its output, or nothing when it did not finish.
    QString xdo(const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(xdotool_, arguments);
        return tool.waitForFinished(30'000) ? QString::fromLatin1(tool.readAllStandardOutput()) : QString();
    }

    // Gives the window the keyboard focus and presses the keys ("ctrl+1", "Return")
    // there, one after the other.
    void pressKeys(const QString& window, const QStringList& keys) const
    {
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdo(QStringList{QStringLiteral("key")} + keys);
    }

    // The first visible window titled "orvanta", waiting for it; empty when none came.
    QString orvantaWindow() const
    {
        return xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^orvanta$")})
            .split(QLatin1Char('\n'))
            .first();
    }

private:
    VirtualDisplay display_;
    QString xdotool_;
    QProcessEnvironment environment_;
    bool ready_ = false;
};

}  // namespace orvanta::test
