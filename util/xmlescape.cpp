/*
 * Escapes text for markup in a single pass over its bytes, appending to the caller's string; the
 * rules decide how apostrophes, repeated blanks, control characters and high bytes come out.
 */
#include "util/xmlescape.h"

#include "platform/codepage/codepage.h"

#include <cstdio>

void AppendXmlEscaped(std::string& out, std::string_view text, const XmlEscapeRules& rules)
{
    out.reserve(out.size() + text.size() + text.size() / 8);
    // Holds the source byte, not its output, and starts afresh on each call, so a run of blanks
    // split over two calls is not recognised.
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
            // The first blank of a run stays plain: three blanks give " &nbsp;&nbsp;".
            out += rules.repeatedBlankAsNbsp && previous == ' ' ? "&nbsp;" : " ";
            break;
        default:
            // Tests the unsigned value, since char may be signed; 0x80 becomes "&#x20AC;".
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

std::string XmlEscaped(std::string_view text, const XmlEscapeRules& rules)
{
    std::string out;
    AppendXmlEscaped(out, text, rules);
    return out;
}
