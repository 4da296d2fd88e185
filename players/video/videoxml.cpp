#include "players/video/videoxml.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>

namespace cinaro {

std::string MakeOffsetID(int32_t pageIndex, int32_t lineIndex)
{
    char text[64];
    std::snprintf(text, sizeof text, "Off-Line%lu%2.2lu-0", static_cast<unsigned long>(static_cast<uint32_t>(pageIndex)),
                  static_cast<unsigned long>(static_cast<uint32_t>(lineIndex)));
    return text;
}

int32_t ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;  // out of range reads as the largest, as strtol saturates
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool ParseOffsetLine(const std::string& id, int32_t& pageIndex, int32_t& line)
{
    const size_t at = id.find("Line");
    if (at == std::string::npos)
        return false;
    const int32_t n = ReadNumber(id.substr(at + 4));
    pageIndex = n / 100;
    line = n % 100 + 1;
    return true;
}

std::string CleanMediaLabel(const std::string& text)
{
    std::string label = text;
    for (char& c : label)
        if (c == '\r' || c == '\n')
            c = ' ';
    const size_t first = label.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

bool CTranscriptVideoXml::Load(const std::string& path, bool preserveWhiteSpace)
{
    m_offsets.clear();
    const bool loaded = XMLDoc::Load(path, preserveWhiteSpace);
    if (loaded)
        IndexOffsets();
    return loaded;
}

bool CTranscriptVideoXml::LoadXML(const std::string& text)
{
    m_offsets.clear();
    const bool loaded = XMLDoc::LoadXML(text);
    if (loaded)
        IndexOffsets();
    return loaded;
}

void CTranscriptVideoXml::IndexOffsets()
{
    XMLNodePtr sources = GetVideoSources();
    for (XMLNodePtr source = FirstElement(sources); source != nullptr; source = NextElement(source)) {
        XMLNodePtr offsets = FindChildElement(source, "Offsets");
        for (XMLNodePtr offset = FirstElement(offsets); offset != nullptr; offset = NextElement(offset))
            m_offsets.emplace(GetAttributeValue(offset, "ID"), offset);
    }
}

XMLNodePtr CTranscriptVideoXml::FindOffset(const std::string& id) const
{
    const auto it = m_offsets.find(id);
    return it != m_offsets.end() ? it->second : nullptr;
}

XMLNodePtr CTranscriptVideoXml::GetVideoSources() const
{
    return FindChildElement(FindRootChild("VideoEx"), "VideoSources");
}

XMLNodePtr CTranscriptVideoXml::GetFirstOffset() const
{
    return FirstElement(FindChildElement(FindChildElement(GetVideoSources(), "VideoSource"), "Offsets"));
}

XMLNodePtr CTranscriptVideoXml::FindSource(const std::string& id) const
{
    for (XMLNodePtr source = FirstElement(GetVideoSources()); source != nullptr; source = NextElement(source))
        if (GetAttributeValue(source, "ID") == id)
            return source;
    return nullptr;
}

namespace {

// The first element at or along from n, stepping by link.
XMLNodePtr ElementFrom(XMLNodePtr n, XMLNodePtr _xmlNode::*link)
{
    while (n != nullptr && n->type != XML_ELEMENT_NODE)
        n = n->*link;
    return n;
}

} // namespace

XMLNodePtr CTranscriptVideoXml::NextElement(XMLNodePtr node)
{
    return node == nullptr ? nullptr : ElementFrom(node->next, &_xmlNode::next);
}

XMLNodePtr CTranscriptVideoXml::FirstElement(XMLNodePtr node)
{
    return node == nullptr ? nullptr : ElementFrom(node->children, &_xmlNode::next);
}

XMLNodePtr CTranscriptVideoXml::LastElement(XMLNodePtr node)
{
    return node == nullptr ? nullptr : ElementFrom(node->last, &_xmlNode::prev);
}

XMLNodePtr CTranscriptVideoXml::ParentElement(XMLNodePtr node)
{
    if (node == nullptr || node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE)
        return nullptr;
    return node->parent;
}

void COffsetCursor::Forget()
{
    current = next = end = nullptr;
    stopAtEnd = false;
}

COffsetCursor::PlaceResult COffsetCursor::Place(const CTranscriptVideoXml& doc, CLineRange range)
{
    Forget();
    if (range.beginPage == 0) {
        XMLNodePtr first = doc.FindLine("Line000");
        if (first == nullptr)
            return PlaceResult::NoFirstLine;
        const int32_t n = ReadNumber(doc.GetAttributeValue(first, "Number"));
        if (n > 1) {
            range.beginLine -= n - 1;
            if (range.endPage == 0)
                range.endLine -= n - 1;
        }
    }
    if (range.beginLine < 1)
        range.beginLine = 1;
    current = doc.FindOffset(MakeOffsetID(range.beginPage, range.beginLine - 1));
    if (current == nullptr)
        current = doc.GetFirstOffset();
    if (current == nullptr)
        return PlaceResult::NoStart;
    // An end line of 0 names no offset: the range then runs to the end.
    if (XMLNodePtr last = doc.FindOffset(MakeOffsetID(range.endPage, range.endLine - 1)))
        end = CTranscriptVideoXml::NextElement(last);
    next = CTranscriptVideoXml::NextElement(current);
    stopAtEnd = end != nullptr;
    return PlaceResult::Placed;
}

bool COffsetCursor::PlaceSource(const CTranscriptVideoXml& doc, XMLNodePtr source)
{
    Forget();
    XMLNodePtr offsets = doc.FindChildElement(source, "Offsets");
    if (offsets == nullptr)
        return false;
    XMLNodePtr first = nullptr;
    XMLNodePtr last = nullptr;
    const std::string startId = doc.GetAttributeValue(offsets, "StartID");
    const std::string endId = doc.GetAttributeValue(offsets, "EndID");
    for (XMLNodePtr o = CTranscriptVideoXml::FirstElement(offsets); o != nullptr; o = CTranscriptVideoXml::NextElement(o)) {
        const std::string id = doc.GetAttributeValue(o, "ID");
        if (first == nullptr && id == startId)
            first = o;
        if (last == nullptr && id == endId)
            last = o;
    }
    current = first != nullptr ? first : CTranscriptVideoXml::FirstElement(offsets);
    end = last != nullptr ? last : CTranscriptVideoXml::LastElement(offsets);
    if (current == nullptr || end == nullptr || CTranscriptVideoXml::NextElement(current) == nullptr) {
        Forget();
        return false;
    }
    next = CTranscriptVideoXml::NextElement(current);
    return true;
}

COffsetCursor::Step COffsetCursor::Advance(const CTranscriptVideoXml& doc, double positionSeconds)
{
    if (next == nullptr)
        return Step::Nothing;
    const int32_t m = doc.OffsetMs(next);
    if (static_cast<double>(m) >= static_cast<double>(static_cast<int64_t>(positionSeconds * 1000)))
        return Step::Nothing;
    if (stopAtEnd && end != nullptr && doc.GetAttributeValue(next, "ID") == doc.GetAttributeValue(end, "ID")) {
        stopAtEnd = false;
        return Step::PauseNow;
    }
    current = next;
    next = CTranscriptVideoXml::NextElement(current);
    while (next != nullptr && doc.OffsetMs(next) == m) {
        current = next;
        next = CTranscriptVideoXml::NextElement(current);
    }
    return Step::Moved;
}

namespace {

// Current and next on the first two offsets of the list; false, and the
// cursor as it was, when it has fewer.
bool StartAtFirstTwo(COffsetCursor& cursor, XMLNodePtr offsets)
{
    XMLNodePtr first = CTranscriptVideoXml::FirstElement(offsets);
    XMLNodePtr second = CTranscriptVideoXml::NextElement(first);
    if (first == nullptr || second == nullptr)
        return false;
    cursor.current = first;
    cursor.next = second;
    return true;
}

} // namespace

bool COffsetCursor::NextSource()
{
    XMLNodePtr source = CTranscriptVideoXml::ParentElement(CTranscriptVideoXml::ParentElement(current));
    XMLNodePtr following = CTranscriptVideoXml::NextElement(source);
    XMLNodePtr offsets = nullptr;
    for (XMLNodePtr n = CTranscriptVideoXml::FirstElement(following); n != nullptr; n = CTranscriptVideoXml::NextElement(n))
        if (std::strcmp(reinterpret_cast<const char*>(n->name), "Offsets") == 0) {
            offsets = n;
            break;
        }
    return StartAtFirstTwo(*this, offsets);
}

bool COffsetCursor::Rewind()
{
    stopAtEnd = false;
    return StartAtFirstTwo(*this, CTranscriptVideoXml::ParentElement(current));
}

COffsetCursor::Replace COffsetCursor::Reposition(const CTranscriptVideoXml& doc, double positionSeconds)
{
    stopAtEnd = false;
    const double t = positionSeconds * 1000;
    XMLNodePtr first = CTranscriptVideoXml::FirstElement(CTranscriptVideoXml::ParentElement(current));
    if (CTranscriptVideoXml::NextElement(first) == nullptr)
        return Replace::Lost;
    for (XMLNodePtr a = first, b = CTranscriptVideoXml::NextElement(first); b != nullptr;
         a = b, b = CTranscriptVideoXml::NextElement(b)) {
        if (static_cast<double>(doc.OffsetMs(b)) > t) {
            current = a;
            next = b;
            return Replace::Placed;
        }
    }
    return Replace::Kept;
}

}  // namespace cinaro
