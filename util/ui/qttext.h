// The crossing between the library's texts (Windows-1252 bytes) and Qt's
// (Unicode), and the hand-off of a typed path to Qt. Nothing throws except
// std::bad_alloc.
#pragma once

#include "util/pathfs.h"

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

// Windows-1252 bytes as a QString.
QString ToQString(std::string_view ansi);
// A QString as Windows-1252 bytes; characters the page lacks become '?'.
std::string FromQString(const QString& text);
// Equal without regard to case, as Qt folds it (Unicode, not only ASCII).
inline bool QtEqualNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A path as Qt takes a local file's name (QImageReader, QProcess, a file
// dialog): the native name's bytes decoded as Qt decodes file names, never
// read as Windows-1252. A stored path is converted on the way in.
QString ToQFileName(const pathfs::FilePath& path);
// The same path as a file: URL; an empty path gives an empty URL.
QUrl ToLocalFileUrl(const pathfs::FilePath& path);
