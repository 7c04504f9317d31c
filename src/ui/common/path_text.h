#pragma once
// Paths are bytes from end to end; they become text only to be shown, and text
// typed by the user becomes bytes in the locale's file-name encoding.
#include <QString>
#include <QUrl>
#include <string>

namespace arvento::ui {

// The path decoded for display (never turned back into bytes).
QString ShownPath(const std::string& bytes);
// Text the user typed, as the bytes of a file name.
std::string PathBytes(const QString& text);
// The URL of a local file from its path's bytes, so that a name that is not
// valid in the locale's encoding still names the same file. A relative path is
// taken from the working directory.
QUrl LocalFileUrl(const std::string& path);

} // namespace arvento::ui
