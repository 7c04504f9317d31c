/*
 * Converts paths between bytes and display text with Qt's file-name codec, and makes file URLs
 * straight from bytes.
 */
#include "ui/common/path_text.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "platform/files.h"

namespace arvento::ui {

QString ShownPath(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string PathBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QUrl LocalFileUrl(const std::string& path)
{
    QByteArray absolute = QByteArray::fromStdString(path);
    if (!absolute.startsWith(platform::kPathSeparator))
        absolute.prepend(QFile::encodeName(QDir::currentPath()) + platform::kPathSeparator);
    // Percent-encoding each byte except "/" keeps bytes that are invalid in the locale intact,
    // e.g. byte 0xE9 becomes %E9.
    return QUrl::fromEncoded("file://" + absolute.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace arvento::ui
