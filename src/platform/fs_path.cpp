/*
 * Converts between Qt text and filesystem paths, by wide strings on Windows and by encoded bytes
 * elsewhere.
 */
#include "platform/fs_path.h"

#include <QFile>
#include <QStringDecoder>

namespace orvanta {

std::filesystem::path toFsPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::optional<QString> fromFsPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(path.native()));
    // The decoder carries on past bad bytes with replacement characters, so only this flag tells
    // damaged text from good.
    if (decoder.hasError())
        return std::nullopt;
    return text;
#endif
}

}  // namespace orvanta
