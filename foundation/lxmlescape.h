// Escaping text for XML and markup written by hand: the one escaper, with
// the choices in which the documents differ (which markup characters,
// what becomes of bytes from 0x80 up, of control bytes and of runs of
// blanks).
//
// Texts are Windows-1252 bytes unless a document keeps its bytes as they
// are (rich text already in UTF-8, a file written in the code page).
// Pure functions, safe on any thread; only std::bad_alloc is thrown.
//
// Header-only, so that the document kit, which links no utility library,
// escapes as the rest does; bytes from 0x80 up become references through
// platform/codepage, which every includer links.
#pragma once

#include "platform/codepage/codepage.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace QVFC {

struct XmlEscapeRules {
    // What becomes of control bytes other than tab, line feed and carriage
    // return.
    enum class Controls { Keep, Blank, Nbsp };

    // ' as "&apos;" (needed inside attributes quoted with it).
    bool apostrophe = true;
    // Bytes from 0x80 up as "&#x%lX;" of their Windows-1252 code point;
    // otherwise kept.
    bool ansiAsReferences = true;
    Controls controls = Controls::Blank;
    // A blank after a blank as "&nbsp;", so that the run survives.
    bool repeatedBlankAsNbsp = false;
};

// Appends text to out with & < > " (and ' when asked) as entities and the
// rest as the rules say.
inline void AppendXmlEscaped(std::string& out, std::string_view text, const XmlEscapeRules& rules)
{
    out.reserve(out.size() + text.size() + text.size() / 8);
    char previous = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'':
            out += rules.apostrophe ? "&apos;" : "'";
            break;
        case ' ':
            out += rules.repeatedBlankAsNbsp && previous == ' ' ? "&nbsp;" : " ";
            break;
        default:
            if (byte >= 0x80 && rules.ansiAsReferences) {
                char reference[16];
                std::snprintf(reference, sizeof reference, "&#x%lX;",
                              static_cast<unsigned long>(codepage::ToUnicode(codepage::CodePage::Ansi1252, byte)));
                out += reference;
            } else if (byte < 0x20 && ch != '\t' && ch != '\n' && ch != '\r' &&
                       rules.controls != XmlEscapeRules::Controls::Keep) {
                out += rules.controls == XmlEscapeRules::Controls::Nbsp ? "&nbsp;" : " ";
            } else {
                out += ch;
            }
        }
        previous = ch;
    }
}

inline std::string XmlEscaped(std::string_view text, const XmlEscapeRules& rules)
{
    std::string out;
    AppendXmlEscaped(out, text, rules);
    return out;
}

// The markup characters alone (& < > "), every other byte kept: for UTF-8
// text and for markup whose bytes pass as they are.
inline constexpr XmlEscapeRules kXmlEscapeMarkupOnly = {false, false, XmlEscapeRules::Controls::Keep, false};

}  // namespace QVFC
