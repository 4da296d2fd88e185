/*
 * Turns a place in case content to and from its text and XML forms. Parsing and printing meet in
 * one pair: ToText writes the numbers and FromText reads them back through ReadHex, while Save and
 * Load wrap that pair in XML and use it again for each hilite. FromText clears the numbers before
 * it reads, so a result never mixes with earlier values. GetRect and GetRange interpret the same
 * raw numbers on request and store nothing.
 */
#include "binderdb/contentlocation.h"

#include "base/sdexception.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// One hexadecimal number (as "%x" reads it: blanks, an optional sign and
// "0x" allowed, at most 32 bits kept); false when no digit follows.
bool ReadHex(const std::string& text, size_t& pos, uint32_t& value) {
    // Works on a copy of the position, so a failed read leaves both pos and value untouched for
    // the caller.
    size_t p = pos;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r')))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // The prefix is skipped only when a digit follows it. In "0xg" the 0 itself is the number and
    // pos stops at the x.
    if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') && p + 2 < text.size() &&
        isxdigit(static_cast<unsigned char>(text[p + 2])))
        p += 2;
    uint64_t number = 0;
    size_t digits = 0;
    for (; p < text.size() && isxdigit(static_cast<unsigned char>(text[p])); ++p, ++digits) {
        const char c = text[p];
        // Setting bit 0x20 folds upper case to lower: 'B' becomes 'b', and 'b' - 'a' + 10 gives
        // 11.
        const unsigned d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        // Saturates: an overflowing number reads as the largest one.
        number = std::min<uint64_t>(number * 16 + d, 0xFFFFFFFFull);
    }
    if (digits == 0)
        return false;
    const auto v = static_cast<uint32_t>(number);
    // Unsigned negation wraps, so "-1" yields 0xFFFFFFFF.
    value = negative ? 0u - v : v;
    pos = p;
    return true;
}

}  // namespace

CContentLocation::CContentLocation(const CContentLocation& other)
    : IContentLocation(), IImageLocation(), INativeLocation(), ITranscriptLocation(),
      m_nRawLocation1(other.m_nRawLocation1),
      m_nRawLocation2(other.m_nRawLocation2),
      m_nRawLocation3(other.m_nRawLocation3),
      m_nRawLocation4(other.m_nRawLocation4),
      m_nRawLocation5(other.m_nRawLocation5),
      m_nDisplayLocation(other.m_nDisplayLocation) {}

// Hilites already held by the target stay, since only the numbers are written.
CContentLocation& CContentLocation::operator=(const CContentLocation& other) {
    m_nRawLocation1 = other.m_nRawLocation1;
    m_nRawLocation2 = other.m_nRawLocation2;
    m_nRawLocation3 = other.m_nRawLocation3;
    m_nRawLocation4 = other.m_nRawLocation4;
    m_nRawLocation5 = other.m_nRawLocation5;
    m_nDisplayLocation = other.m_nDisplayLocation;
    return *this;
}

void CContentLocation::ClearNumbers() {
    m_nRawLocation1 = m_nRawLocation2 = m_nRawLocation3 = m_nRawLocation4 = m_nRawLocation5 = 0;
    m_nDisplayLocation = 0;
}

CContentLocationPtr CContentLocation::Clone() const { return std::make_shared<CContentLocation>(*this); }

std::string CContentLocation::ToText() const {
    // The longest text is 53 characters plus the terminator, so neither call is cut short and n
    // stays the true length.
    char text[64];
    int n = std::snprintf(text, sizeof text, "%08x-%08x-%08x-%08x-%08x", m_nRawLocation1, m_nRawLocation2,
                          m_nRawLocation3, m_nRawLocation4, m_nRawLocation5);
    if (m_nDisplayLocation != 0)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "-%08x", m_nDisplayLocation);
    return std::string(text, static_cast<size_t>(n));
}

bool CContentLocation::FromText(const std::string& text) {
    ClearNumbers();
    uint32_t* const fields[] = {&m_nRawLocation1, &m_nRawLocation2, &m_nRawLocation3,
                                &m_nRawLocation4, &m_nRawLocation5, &m_nDisplayLocation};
    size_t pos = 0;
    int read = 0;
    for (uint32_t* field : fields) {
        if (read > 0) {
            // The separator is consumed here, before ReadHex can take it for a sign. In "1--2" the
            // first dash separates and the second makes the number negative.
            if (pos >= text.size() || text[pos] != '-')
                break;
            ++pos;
        }
        if (!ReadHex(text, pos, *field))
            break;
        ++read;
    }
    // Numbers read before a stop are kept even when the answer is false: "1-2-3" leaves 1, 2, 3,
    // 0, 0. Text after the sixth number is ignored.
    return read >= 5;
}

std::string CContentLocation::Save() const {
    std::string xml = "<Location>" + ToText();
    // Null entries are skipped, and a hilite's own hilites are not written, because ToText covers
    // numbers only.
    for (const CContentLocationPtr& hilite : m_hilites)
        if (hilite)
            xml += "<Hilite>" + hilite->ToText() + "</Hilite>";
    return xml + "</Location>";
}

void CContentLocation::Load(const XMLDoc& doc, XMLNodePtr node) {
    ClearNumbers();
    const XMLNodePtr location = doc.FindChildElement(node, "Location");
    if (!location)
        return;
    // Text that does not parse leaves the numbers cleared, as for no location.
    (void)FromText(doc.GetElementText(location));
    for (XMLNodePtr child : doc.GetChildNodes(location)) {
        if (strcasecmp(doc.GetNodeName(child).c_str(), "Hilite") != 0)
            continue;
        auto hilite = std::make_shared<CContentLocation>();
        if (!hilite->FromText(doc.GetNodeText(child)))
            THROW_SD_EXCEPTION(kSDErrorInvalidData, "The XML node did not have a valid hilite",
                               "CContentLocation::Load");
        AddHilite(hilite);
    }
}

LocationRect CContentLocation::GetRect() const {
    // The casts keep the bit pattern, so a raw 0xFFFFFFFF comes out as the coordinate -1.
    return {static_cast<int32_t>(m_nRawLocation4), static_cast<int32_t>(m_nRawLocation1),
            static_cast<int32_t>(m_nRawLocation3), static_cast<int32_t>(m_nRawLocation2)};
}

std::shared_ptr<CTranscriptRange> CContentLocation::GetRange() const {
    return std::make_shared<CTranscriptRange>(CTranscriptPoint(m_nRawLocation1), CTranscriptPoint(m_nRawLocation2));
}
