/*
 * Turns the display text of a marker into the bytes it stands for. Names are tried first, then
 * bracket numbers, and whatever is left stands for itself, so SetDisplayText accepts any text.
 * IsValid is a separate, stricter test that callers make beforehand.
 */
#include "contentwizard/core/loadfilemarker.h"

#include "base/sdlogger.h"

#include <map>

namespace {

const std::map<std::string, std::string>& NamedMarkers()
{
    // Built on the first call, so markers constructed during another file's static initialisation
    // find it filled.
    static const std::map<std::string, std::string> markers = {
        {"{space}", " "},
        {"{tab}", "\t"},
        {"{none}", ""},
        {"{newline}", "\r\n"},
    };
    return markers;
}

// The number of a bracket group as the C library's atoi reads it (blanks,
// a sign, digits; none is 0), kept to its low eight bits. Counting modulo
// 2^32 keeps those bits exact for any length of digits.
char BracketByte(const std::string& inside)
{
    size_t i = 0;
    while (i < inside.size() && (inside[i] == ' ' || (inside[i] >= '\t' && inside[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < inside.size() && (inside[i] == '+' || inside[i] == '-')) {
        negative = inside[i] == '-';
        ++i;
    }
    // Unsigned, because overflow then wraps, where a signed number would be undefined.
    uint32_t n = 0;
    for (; i < inside.size() && inside[i] >= '0' && inside[i] <= '9'; ++i)
        n = n * 10 + uint32_t(inside[i] - '0');
    if (negative)
        n = 0u - n;
    // "300" gives 44, a comma, and "-1" gives 255.
    return char(n & 0xff);
}

}  // namespace

CLoadFileMarker::CLoadFileMarker(const std::string& text)
{
    SetDisplayText(text);
}

void CLoadFileMarker::SetDisplayText(const std::string& text)
{
    if (CKnownLoadFileMarkers::Lookup(text, *this))
        return;
    m_displayText = text;
    std::string candidate;
    if (text.size() > 1 && text[0] == '[') {
        const size_t p = text.find(']');
        // p below 2 means "[]", with nothing between the brackets.
        if (p == std::string::npos || p < 2) {
            SDLogPPWarnF("Unexpected error parsing marker: %s", text.c_str());
        } else {
            candidate.assign(1, BracketByte(text.substr(1, p - 1)));
            const std::string rest = text.substr(p + 1);
            if (!rest.empty()) {
                // Only one more group, ending the text: "[13][10]".
                if (rest.size() >= 3 && rest[0] == '[' && rest.find(']') == rest.size() - 1) {
                    // For "[13][10]" p is 3 and rest is "[10]", so the value is byte 13, then byte
                    // 10.
                    candidate += BracketByte(rest.substr(1, rest.size() - 2));
                } else {
                    SDLogPPWarnF("Unexpected error parsing marker: %s", text.c_str());
                    // Drops the first byte too, so a half-read text is never used as a marker.
                    candidate.clear();
                }
            }
        }
    }
    // "[0]" gives a candidate of one zero byte, which is not empty and so is kept.
    m_value = candidate.empty() ? text : candidate;
}

bool CLoadFileMarker::IsValid(const std::string& text)
{
    if (text.empty())
        return false;
    if (NamedMarkers().count(text) != 0)
        return true;
    // Size counts bytes, so a non-ASCII character in UTF-8 is refused.
    if (text.size() == 1)
        return true;
    // Three to five characters are the brackets and one to three digits. The number itself is not
    // limited: "[999]" passes and stands for byte 231.
    if (text.size() < 3 || text.size() > 5 || text.front() != '[' || text.back() != ']')
        return false;
    for (size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool CKnownLoadFileMarkers::Lookup(const std::string& text, CLoadFileMarker& marker)
{
    const auto& markers = NamedMarkers();
    const auto it = markers.find(text);
    if (it == markers.end())
        return false;
    marker.m_displayText = it->first;
    marker.m_value = it->second;
    return true;
}
