/*
 * Reads a file's facts through Qt on Windows and through one stat call elsewhere, both scaled to
 * microseconds.
 */
#include "platform/file_facts.h"

#ifdef _WIN32
#include <QDateTime>
#include <QFileInfo>
#else
#include <QFile>

#include <sys/stat.h>
#endif

namespace orvanta {

std::optional<FileFacts> regularFileFacts(const QString& path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    // Qt counts milliseconds, so 1500 ms becomes 1500000 and finer digits are lost.
    return FileFacts{info.size(), info.lastModified(QTimeZone::UTC).toMSecsSinceEpoch() * 1000};
#else
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    // tv_sec is already floored for times before 1970; tv_nsec is never negative.
    const std::int64_t micros = static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000 +
                                facts.st_mtim.tv_nsec / 1000;
    // Half a second before 1970 arrives as -1 s plus 500000000 ns, giving -1000000 + 500000 =
    // -500000.
    return FileFacts{static_cast<std::int64_t>(facts.st_size), micros};
#endif
}

}  // namespace orvanta
