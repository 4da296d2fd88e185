// QVFC::LString: a byte string (8-bit characters, no encoding assumed, zero
// bytes allowed inside) with the foundation's formatting, comparison and
// splitting rules. Texts the system calls ANSI are Windows-1252 bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <list>
#include <string>

namespace QVFC {

class LString : public std::string {
public:
    LString() = default;
    LString(const LString&) = default;
    LString(LString&&) = default;
    LString(const std::string& s) : std::string(s) {}
    LString(std::string&& s) : std::string(std::move(s)) {}
    LString(const char* bytes, size_t length) : std::string(bytes, length) {}
    LString(const char* s) : std::string(s ? s : "") {}
    LString& operator=(const LString&) = default;
    LString& operator=(LString&&) = default;
    LString& operator=(const char* s)
    {
        assign(s ? s : "");
        return *this;
    }
    virtual ~LString() = default;

    // Remove leading / trailing white space (isspace in the C locale); a byte
    // with its top bit set is never white space and ends the trim.
    LString& TrimLeft();
    LString& TrimRight();

    // Replace the text by the printf formatting of the arguments. Accepts the
    // Windows size prefixes: "I64" (64-bit), "I32", "I" (pointer size), and the
    // ignored F, N and L. The result is never truncated.
    void Format(const char* format, ...);
    void FormatV(const char* format, va_list args);
    static LString MakeFormatted(const char* format, ...);

    // Case-insensitive (ASCII) comparison up to the first zero byte; equal
    // prefixes then order by length.
    int CompareNoCase(const LString& other) const;

    bool IsEqual(const char* s) const;
    bool IsDifferent(const LString& other) const;
    bool IsDifferent(const char* s) const;

    // Byte by byte in the C locale.
    LString& MakeUpper();
    LString& MakeLower();

    // strtok rules: maximal runs of non-delimiters, no empty pieces. Clears
    // the list first; returns the count.
    int Tokenize(const char* delimiters, std::list<LString>& pieces) const;
    // The same cut under the name the name parsers use.
    int Split(const char* delimiters, std::list<LString>& pieces) const { return Tokenize(delimiters, pieces); }

    // Whether ch occurs after the run of ch at the start of the text.
    bool ContainsAfterLeading(char ch) const;
};

// Key order of case-insensitive maps.
bool LessNoCase(const LString& a, const LString& b);

struct LessNoCaseCompare {
    bool operator()(const LString& a, const LString& b) const { return LessNoCase(a, b); }
};

}  // namespace QVFC
