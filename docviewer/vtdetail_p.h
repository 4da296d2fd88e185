// Small helpers the native document readers share: the C runtime's decimal
// reading of attribute texts, printf-style texts, located log lines, and
// the page XML's element walk.
#pragma once

#include "base/sdlogger.h"
#include "util/xmldoc.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vtdetail {

// Every element named name below and including node, in document order.
inline void CollectElements(const XMLDoc& doc, XMLNodePtr node, const std::string& name, XMLNodeList& out)
{
    if (doc.GetNodeName(node) == name)
        out.push_back(node);
    for (XMLNodePtr child : doc.GetChildNodes(node))
        CollectElements(doc, child, name, out);
}

// What atoi gives for the text, as the kit's XML is read: leading white
// space and a sign accepted, no number reads as 0, out-of-range values held
// at the ends of the 32-bit range.
inline int32_t CrtDecimal(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline uint32_t CrtDecimalU32(const std::string& text)
{
    return static_cast<uint32_t>(CrtDecimal(text));
}

// The C runtime's white space: blank, tab, line feed, vertical tab, form
// feed, carriage return.
inline bool IsCrtSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without white space at either end.
inline std::string TrimWhite(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsCrtSpace(text[first]))
        ++first;
    while (last > first && IsCrtSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

}  // namespace vtdetail

// A located line (message, tab, file, line, signature) at the level, built
// only when the level passes.
#define VT_LOG_LOCATED_F(level, ...)                                                                   \
    do {                                                                                               \
        if (SDLoggingAtLevel(level))                                                                   \
            SDLogPP((level), SDLocatedText(vtdetail::Format(__VA_ARGS__), __FILE__, __LINE__,           \
                                           __PRETTY_FUNCTION__));                                      \
    } while (0)
#define VT_LOG_ERRORF(...) VT_LOG_LOCATED_F(3, __VA_ARGS__)
#define VT_LOG_DEBUGF(...) VT_LOG_LOCATED_F(0, __VA_ARGS__)
