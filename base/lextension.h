// A file name's extension, in the two forms callers compare: with its dot as
// written, or without the dot in ASCII lower case. Only the last component
// counts (a dot in a folder name is no extension), and the last dot in it.
// The separators are '/' and '\\' unless the caller names its own: a native
// name may hold a backslash, so native-only callers pass "/".
//
// Header-only and built on the standard library alone, so that every layer,
// the platform's too, may include it without linking anything.
// Pure functions, safe from any thread.
#pragma once

#include "base/lascii.h"

#include <string>
#include <string_view>

namespace QVFC {

// From the last dot of the last component, with the dot; empty without one.
constexpr std::string_view ExtensionWithDot(std::string_view path, std::string_view separators = "/\\")
{
    const size_t slash = separators.empty() ? std::string_view::npos : path.find_last_of(separators);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The same without the dot, ASCII lower-cased ("Scan.TIF" gives "tif").
inline std::string LowerExtensionWithoutDot(std::string_view path)
{
    const std::string_view extension = ExtensionWithDot(path);
    return extension.empty() ? std::string() : ToAsciiLower(std::string(extension.substr(1)));
}

}  // namespace QVFC
