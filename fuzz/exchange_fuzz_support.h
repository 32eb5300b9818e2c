#pragma once

#include "fuzz_check.h"
#include "scripted_dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <string_view>

namespace orvanta::fuzz {

// One folder for the whole run; every input overwrites the files it needs.
inline const QTemporaryDir& workFolder()
{
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        FUZZ_CHECK(made.isValid());
        return made;
    }();
    return folder;
}

inline QString workFile(const QString& name) { return workFolder().filePath(name); }

inline QString writeWorkFile(const QString& name, std::string_view bytes)
{
    const QString path = workFile(name);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()));
    return path;
}

inline QByteArray readWorkFile(const QString& name)
{
    QFile file(workFile(name));
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One conversion's files: the input holds the fuzz input and is what the open-file
// dialog picks; the save dialog chooses an output that does not exist yet.
struct ConversionFiles {
    ConversionFiles(const QString& inputName, std::string_view bytes)
        : input(writeWorkFile(inputName, bytes)), output(workFile(QStringLiteral("out.json")))
    {
        QFile::remove(output);
        dialogs.answer(input);
        dialogs.answer(output);
    }

    QString input;
    QString output;
    test::ScriptedDialogs dialogs;
};

inline std::chrono::system_clock::time_point fixedNow()
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'710'003'942'318));
}

inline std::string_view asView(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orvanta::fuzz
