/*
 * Takes names and extensions from path text alone, without touching the file system. One template
 * does the trimming and cutting, and its callers choose the separators and whether drive roots
 * count.
 */
#include "platform/paths.h"

namespace orvanta::paths {

namespace {

bool isDriveDesignator(const QString& text)
{
    return text.size() == 2 && text[1] == QLatin1Char(':') && text[0].isLetter();
}

template <typename IsSeparator>
QString baseNameWith(const QString& path, IsSeparator isSeparator, bool windowsRoots)
{
    qsizetype end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return path.isEmpty() ? path : path.left(1);  // only separators: the root
    // For "C:\" trimming stops at 2, and one separator is kept. A bare "C:" had nothing trimmed
    // and comes back through the ordinary cut below.
    if (windowsRoots && end < path.size() && isDriveDesignator(path.left(end)))
        return path.left(end + 1);  // "C:\" stays "C:\"
    qsizetype start = end;
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return path.mid(start, end - start);
}

}  // namespace

QString baseName(const QString& path)
{
#ifdef _WIN32
    return windowsBaseName(path);
#else
    return baseNameWith(path, [](QChar c) { return c == QLatin1Char('/'); }, false);
#endif
}

QString windowsBaseName(const QString& path)
{
    return baseNameWith(path, [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }, true);
}

QString extension(const QString& path)
{
    const QString name = baseName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Position 0 is a hidden file's dot, so ".profile" has no extension, while "a.tar.gz" gives
    // ".gz" with its dot.
    if (dot <= 0)
        return {};
    return name.mid(dot);
}

}  // namespace orvanta::paths
