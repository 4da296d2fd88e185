// The crossing between the library's texts (Windows-1252 bytes) and Qt's
// (Unicode). Nothing throws except std::bad_alloc.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Windows-1252 bytes as a QString.
QString ToQString(std::string_view ansi);
// A QString as Windows-1252 bytes; characters the page lacks become '?'.
std::string FromQString(const QString& text);
