/*
 * Installs the finished build into an empty directory and checks the result from outside. CMake
 * does the install, then the desktop entry and the metainfo go through the validators of the Linux
 * desktop, and single keys and the icon are read back directly. The external programs all go
 * through run(), which turns exit code and output into one value. They have to be installed on the
 * machine, otherwise the test fails with a note naming the missing one.
 */
#include "temp_dir.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// The -1 stands for a program that did not start or did not finish in time, so a check for exit
// code 0 fails in those cases too.
struct Finished {
    int exitCode = -1;
    QString output;
};

Finished run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Error output is merged into standard output, so the text shown with a failed check holds
    // both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000))
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// The keys of a desktop entry's lines ("Key=value").
std::map<QString, QString> entryKeys(const fs::path& file)
{
    QFile entry(QString::fromStdString(file.string()));
    std::map<QString, QString> keys;
    if (!entry.open(QIODevice::ReadOnly))
        return keys;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        // The first equals sign splits the line, so "A=b=c" gives the key A and the value "b=c".
        // Group headers, blank lines and lines that start with the sign are skipped, and a
        // repeated key keeps its last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            keys[line.left(equals)] = line.mid(equals + 1);
    }
    return keys;
}

QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The empty path
    // then goes on to run(), where the start fails and gives -1.
    EXPECT_FALSE(path.isEmpty()) << name << " is missing (scripts/setup.sh)";
    return path;
}

// The build's own install into a fresh prefix, checked the way a distribution would.
TEST(Install, PutsThePlayerItsMenuEntryIconsAndMetainfoUnderThePrefix)
{
    TempDir prefix;
    const Finished install = run(tool("cmake"), {QStringLiteral("--install"), QStringLiteral(ORVANTA_BUILD_DIR),
                                            QStringLiteral("--prefix"), QString::fromStdString(prefix.path().string())});
    // The checks below read the installed files, so the test ends here if the install failed.
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const std::string id = ORVANTA_APP_ID;
    const fs::path desktopEntry = prefix / "share/applications" / (id + ".desktop");
    const fs::path metainfo = prefix / "share/metainfo" / (id + ".metainfo.xml");
    for (const fs::path& file : {prefix / "bin/orvanta", prefix / "bin/orvanta-tool", desktopEntry, metainfo,
                                 prefix / "share/icons/hicolor/scalable/apps" / (id + ".svg"),
                                 prefix / "share/icons/hicolor/48x48/apps" / (id + ".png")})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The file's presence says nothing about its mode, so the owner's execute bit is masked out
    // and compared on its own.
    EXPECT_TRUE((fs::status(prefix / "bin/orvanta").permissions() & fs::perms::owner_exec) != fs::perms::none);

    const Finished entry = run(tool("desktop-file-validate"), {QString::fromStdString(desktopEntry.string())});
    EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
    // The validator's text is searched as well, so a reported error fails the test even with exit
    // code 0.
    EXPECT_FALSE(entry.output.contains(QStringLiteral("error"))) << entry.output.toStdString();
    // With --no-net the validator does not follow the links in the metainfo, so the result does
    // not depend on a network.
    const Finished appstream = run(tool("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                     QString::fromStdString(metainfo.string())});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.toStdString();

    const std::map<QString, QString> keys = entryKeys(desktopEntry);
    // at() throws for a missing key, which fails the test instead of comparing an empty string. %F
    // makes the launcher pass the chosen files as separate arguments.
    EXPECT_EQ(keys.at(QStringLiteral("Exec")), QStringLiteral("orvanta %F"));
    EXPECT_EQ(keys.at(QStringLiteral("Icon")), QString::fromStdString(id));
    EXPECT_EQ(keys.at(QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;Player;"));
    const QString mimeTypes = keys.at(QStringLiteral("MimeType"));
    for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/aac", "audio/mp4", "audio/ogg", "audio/flac",
                             "audio/x-opus+ogg"})
        EXPECT_TRUE(mimeTypes.contains(QLatin1String(type))) << type;

    const QImage icon(QString::fromStdString((prefix / "share/icons/hicolor/48x48/apps" / (id + ".png")).string()));
    // An image that cannot be read has the size 0 x 0, so this also shows that the PNG decodes.
    EXPECT_EQ(icon.size(), QSize(48, 48));
}

}  // namespace
}  // namespace orvanta::test
