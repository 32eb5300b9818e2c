/*
 * Recognises a lock conflict by its error code and words it for the user; other exceptions give
 * nullopt. The exception's text serves only to find the file's name.
 */
#include "ui/desktop/locked_storage_message.h"

#include <QRegularExpression>

#include <system_error>

namespace orvanta {

std::optional<QString> lockedStorageMessage(const std::exception& error)
{
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    if (systemError == nullptr)
        return std::nullopt;
    const std::error_code code = systemError->code();
    // POSIX lets these two conditions share one number or differ, so both are tested.
    if (code != std::errc::resource_unavailable_try_again && code != std::errc::operation_would_block)
        return std::nullopt;
    // The failure names the lock file: "Cannot lock <path>: <reason>".
    static const QRegularExpression lockFile(QStringLiteral("Cannot lock (.+\\.lock)"));
    // The match is greedy and runs to the last ".lock", so "/a.lock/b.lock" is captured whole.
    // Without a match the message still appears, with a placeholder for the file.
    const QRegularExpressionMatch named = lockFile.match(QString::fromUtf8(error.what()));
    const QString file = named.hasMatch() ? named.captured(1) : QStringLiteral("(unbekannt)");
    return QStringLiteral("orvanta kann seine Daten nicht öffnen: Die Sperrdatei %1 wird von einem anderen "
                          "Programm gehalten.\n\nDas ist meist orvanta in einer anderen Sitzung oder unter "
                          "einem anderen Benutzer, ein hängengebliebenes orvanta oder ein laufendes "
                          "orvanta-tool. Beenden Sie dieses Programm und starten Sie orvanta danach neu.")
        .arg(file);
}

}  // namespace orvanta
