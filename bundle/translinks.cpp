/*
 * Builds, reads and edits transcript-link XML on three levels: a whole document, one transcript's
 * set of links, and a single link. Sets and links carry a document pointer, an element pointer and
 * a validity flag, and a detached one also owns the small template-built document its element
 * lives in. Data moves between levels as deep copies, so a set or link taken out of a list is
 * edited apart from it until it is appended again. Removals work on the list's own nodes, then set
 * the changed flag, save and fire an event, in that order.
 */
#include "bundle/translinks.h"

#include "base/sdlogger.h"
#include "util/xfilename.h"

#include <utility>

namespace {

// A macro rather than a constant, because the compiler joins adjacent string literals only when
// they are literals. The one %s stays in every template built from it, so the body that follows
// must not add another percent sign without thought.
#define QV_LINK_XML_DECL "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n%s\r\n"

// The empty document, the link set and the single link.
const char kEmptyLinkListTemplate[] = QV_LINK_XML_DECL "<TranscriptLinkData></TranscriptLinkData>";
// Holds one Transcript so that a copied link has the right parent to be appended to; its GUID
// stays empty in such copies.
const char kLinkSetTemplate[] = QV_LINK_XML_DECL "<TranscriptLinkData><Transcript GUID=\"\"></Transcript></TranscriptLinkData>";
// Both point elements have to be present here, since SetValues fills existing elements and never
// creates a missing one.
const char kLinkTemplate[] = QV_LINK_XML_DECL
    "<TranscriptLinkData><Transcript GUID=\"\"><TranscriptLink ExhibitID=\"\" ExhibitFile=\"\" Action=\"\">"
    "<StartPoint Page=\"\" Line=\"\" Pos=\"\" RawPoint=\"\"/><EndPoint Page=\"\" Line=\"\" Pos=\"\" RawPoint=\"\"/>"
    "<Title/><Test/></TranscriptLink></Transcript></TranscriptLinkData>";

#undef QV_LINK_XML_DECL

constexpr char kRoot[] = "TranscriptLinkData";
constexpr char kTranscript[] = "Transcript";
constexpr char kLink[] = "TranscriptLink";
constexpr char kStart[] = "StartPoint";
constexpr char kEnd[] = "EndPoint";

// Largest values that fit the 16-bit page and the 8-bit line and position. They are applied when
// reading only.
constexpr int32_t kPageLimit = 0xFFFF;
constexpr int32_t kLineLimit = 0xFF;
constexpr int32_t kPosLimit = 0xFF;

// The codes a loaded list registers as the sender of, in this order.
constexpr int32_t kRegisteredCodes[] = {BundleEvent::kLinkAdded, BundleEvent::kLinkCode41, BundleEvent::kLinkRemoved,
                                        BundleEvent::kLinksRemoved};

// Gives either a document with a root element or null, so callers test the pointer once and then
// use the root directly.
std::unique_ptr<CBundleXMLDoc> DocumentFromTemplate(const char* templateText)
{
    auto doc = std::make_unique<CBundleXMLDoc>();
    if (!doc->CreateFromTemplate(templateText, kTranscriptLinkDocType) || doc->GetRootElement() == nullptr)
        return nullptr;
    return doc;
}

// The child elements of node with that name, in document order.
XMLNodeList ChildElements(const XMLDoc& doc, XMLNodePtr node, const char* name)
{
    // The matches are collected before the caller sees them, so a caller may remove nodes from the
    // document while walking the result.
    XMLNodeList out;
    for (XMLNodePtr child : doc.GetChildNodes(node))
        if (doc.GetNodeName(child) == name)
            out.push_back(child);
    return out;
}

// A point element whose Page, Line and Pos are exactly these decimals (the
// stored texts are compared, as a query on them would).
bool PointIs(const XMLDoc& doc, XMLNodePtr link, const char* name, const CTranscriptPoint& point)
{
    // All three parts must match within the same element. Because texts are compared, a stored
    // Page of "007" does not match page 7, and a stored "70000", which GetValues reads as 0, does
    // not match page 0.
    for (XMLNodePtr element : ChildElements(doc, link, name)) {
        if (doc.GetAttributeValue(element, "Page") == std::to_string(point.GetPage()) &&
            doc.GetAttributeValue(element, "Line") == std::to_string(point.GetLine()) &&
            doc.GetAttributeValue(element, "Pos") == std::to_string(point.GetColumn()))
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- CMultiPubLinkEvent

CMultiPubLinkEvent::CMultiPubLinkEvent(int32_t code, const CContentId& transcript, const CContentId& exhibit,
                                       const std::vector<CTranscriptRange>& ranges)
    : CDrxEvent(BundleEvent::kSourceLinks, code), m_transcriptId(transcript), m_exhibitId(exhibit), m_ranges(ranges)
{
}

CMultiPubLinkEvent::~CMultiPubLinkEvent() = default;

// An out-of-range number becomes 0 and is not clamped to the limit: with limit 255, "255" gives
// 255 but "256" gives 0. A caller therefore cannot tell a rejected text from a stored 0.
int32_t TranscriptLinkComponent(const std::string& text, int32_t limit)
{
    const int32_t value = BundleDecimal(text);
    return value < 0 || value > limit ? 0 : value;
}

// ---------------------------------------------------------------- CTranscriptLink

CTranscriptLink::CTranscriptLink()
{
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kLinkTemplate);
    // Leaving early keeps the member defaults, so the object stays invalid and its accessors
    // answer with empty texts, zeros or null.
    if (!doc)
        return;
    XMLNodePtr link = doc->FindChildElement(doc->FindChildElement(doc->GetRootElement(), kTranscript), kLink);
    if (link == nullptr)
        return;
    // The raw pointer is taken from m_own after the move, as doc is null by then. The element
    // pointer stays good because the move hands over the document object without relocating it.
    m_own = std::move(doc);
    m_pDoc = m_own.get();
    m_element = link;
    m_bValid = true;
}

// Takes no ownership: m_own stays null and every setter writes straight into the caller's
// document.
CTranscriptLink::CTranscriptLink(XMLDoc& doc, XMLNodePtr element)
{
    if (doc.HasDocument() && element != nullptr) {
        m_pDoc = &doc;
        m_element = element;
        m_bValid = true;
    }
}

// The document and the element must belong together, with element a node inside own. If either is
// null the link stays invalid, and a document passed in is released with the parameter.
CTranscriptLink::CTranscriptLink(std::unique_ptr<CBundleXMLDoc> own, XMLNodePtr element)
{
    if (own && element != nullptr) {
        m_own = std::move(own);
        m_pDoc = m_own.get();
        m_element = element;
        m_bValid = true;
    }
}

CTranscriptLink::~CTranscriptLink() = default;

std::string CTranscriptLink::GetExhibitId() const
{
    return m_bValid ? m_pDoc->GetAttributeValue(m_element, "ExhibitID") : std::string();
}

void CTranscriptLink::SetExhibitId(const std::string& id)
{
    if (m_bValid)
        m_pDoc->PutAttributeValue(m_element, "ExhibitID", id);
}

std::string CTranscriptLink::GetAction() const
{
    return m_bValid ? m_pDoc->GetAttributeValue(m_element, "Action") : std::string();
}

void CTranscriptLink::SetAction(const std::string& action)
{
    if (m_bValid)
        m_pDoc->PutAttributeValue(m_element, "Action", action);
}

// Common reader for both points; the name of the point element selects which one.
void CTranscriptLink::GetValues(const char* point, int32_t& page, int32_t& line, int32_t& pos) const
{
    // Zeroed before any check, so the outputs are defined on every early return. The macro-made
    // getters rely on this, as they pass an uninitialised array.
    page = line = pos = 0;
    if (!m_bValid)
        return;
    XMLNodePtr element = m_pDoc->FindChildElement(m_element, point);
    if (element == nullptr)
        return;
    page = TranscriptLinkComponent(m_pDoc->GetAttributeValue(element, "Page"), kPageLimit);
    line = TranscriptLinkComponent(m_pDoc->GetAttributeValue(element, "Line"), kLineLimit);
    pos = TranscriptLinkComponent(m_pDoc->GetAttributeValue(element, "Pos"), kPosLimit);
}

// Numbers are written as given, without the bounds used for reading: a page of 70000 is stored as
// "70000" and then reads back as 0. The caller also has to keep raw in step with the other three,
// because nothing here derives it.
void CTranscriptLink::SetValues(const char* point, int32_t page, int32_t line, int32_t pos, int32_t raw)
{
    if (!m_bValid)
        return;
    XMLNodePtr element = m_pDoc->FindChildElement(m_element, point);
    if (element == nullptr)
        return;
    m_pDoc->PutAttributeValue(element, "Page", std::to_string(page));
    m_pDoc->PutAttributeValue(element, "Line", std::to_string(line));
    m_pDoc->PutAttributeValue(element, "Pos", std::to_string(pos));
    m_pDoc->PutAttributeValue(element, "RawPoint", std::to_string(raw));
}

void CTranscriptLink::GetStartValues(int32_t& page, int32_t& line, int32_t& pos) const
{
    GetValues(kStart, page, line, pos);
}

void CTranscriptLink::GetEndValues(int32_t& page, int32_t& line, int32_t& pos) const
{
    GetValues(kEnd, page, line, pos);
}

void CTranscriptLink::SetStartValues(int32_t page, int32_t line, int32_t pos, int32_t raw)
{
    SetValues(kStart, page, line, pos, raw);
}

void CTranscriptLink::SetEndValues(int32_t page, int32_t line, int32_t pos, int32_t raw)
{
    SetValues(kEnd, page, line, pos, raw);
}

// Defines a getter for one component; part is 0 for page, 1 for line and 2 for position. Each call
// looks up the element and parses all three, so code needing several values does better with
// GetStartValues or GetEndValues.
#define QV_LINK_VALUE(name, point, part)  \
    int32_t CTranscriptLink::name() const \
    {                                     \
        int32_t v[3];                     \
        GetValues(point, v[0], v[1], v[2]); \
        return v[part];                   \
    }
QV_LINK_VALUE(GetStartPage, kStart, 0)
QV_LINK_VALUE(GetStartLine, kStart, 1)
QV_LINK_VALUE(GetStartPos, kStart, 2)
QV_LINK_VALUE(GetEndPage, kEnd, 0)
QV_LINK_VALUE(GetEndLine, kEnd, 1)
QV_LINK_VALUE(GetEndPos, kEnd, 2)
#undef QV_LINK_VALUE

CTranscriptPoint CTranscriptLink::GetStartPoint() const
{
    int32_t page = 0, line = 0, pos = 0;
    GetStartValues(page, line, pos);
    // The values were bounded to 0 or more by GetValues, so the conversion to unsigned cannot
    // wrap.
    return CTranscriptPoint(uint32_t(page), uint32_t(line), uint32_t(pos));
}

CTranscriptPoint CTranscriptLink::GetEndPoint() const
{
    int32_t page = 0, line = 0, pos = 0;
    GetEndValues(page, line, pos);
    return CTranscriptPoint(uint32_t(page), uint32_t(line), uint32_t(pos));
}

// RawPoint is the packed value read as a signed 32-bit number.
void CTranscriptLink::SetStartPoint(const CTranscriptPoint& point)
{
    // A packed value with its top bit set comes out negative: 0xFFFFFFFF is stored as "-1".
    SetStartValues(int32_t(point.GetPage()), int32_t(point.GetLine()), int32_t(point.GetColumn()),
                   static_cast<int32_t>(point.GetPacked()));
}

void CTranscriptLink::SetEndPoint(const CTranscriptPoint& point)
{
    SetEndValues(int32_t(point.GetPage()), int32_t(point.GetLine()), int32_t(point.GetColumn()),
                 static_cast<int32_t>(point.GetPacked()));
}

CBundleXMLElementPtr CTranscriptLink::GetElementCopy() const
{
    if (!m_bValid)
        return nullptr;
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kLinkSetTemplate);
    if (!doc)
        return nullptr;
    XMLNodePtr copy = doc->AppendCopy(doc->FindChildElement(doc->GetRootElement(), kTranscript), m_element);
    if (copy == nullptr)
        return nullptr;
    // The copy is a node of doc, so both are handed over together; the node would dangle if doc
    // ended with this function.
    return std::make_unique<CBundleXMLElement>(std::move(doc), copy);
}

// ---------------------------------------------------------------- CTranscriptLinks

CTranscriptLinks::CTranscriptLinks()
{
    // The link-set template already contains the Transcript element that this set stands for, so
    // only its GUID and links remain to be filled in.
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kLinkSetTemplate);
    if (!doc)
        return;
    XMLNodePtr transcript = doc->FindChildElement(doc->GetRootElement(), kTranscript);
    if (transcript == nullptr)
        return;
    m_own = std::move(doc);
    m_pDoc = m_own.get();
    m_element = transcript;
    m_bValid = true;
}

CTranscriptLinks::CTranscriptLinks(XMLDoc& doc, XMLNodePtr element)
{
    if (doc.HasDocument() && element != nullptr) {
        m_pDoc = &doc;
        m_element = element;
        m_bValid = true;
    }
}

CTranscriptLinks::CTranscriptLinks(std::unique_ptr<CBundleXMLDoc> own, XMLNodePtr element)
{
    if (own && element != nullptr) {
        m_own = std::move(own);
        m_pDoc = m_own.get();
        m_element = element;
        m_bValid = true;
    }
}

// A set's own document has no file behind it, and a wrapped element is
// saved by its document's owner: nothing to write here.
CTranscriptLinks::~CTranscriptLinks() = default;

std::string CTranscriptLinks::GetGuid() const
{
    return m_bValid ? m_pDoc->GetAttributeValue(m_element, "GUID") : std::string();
}

void CTranscriptLinks::SetGuid(const std::string& guid)
{
    if (m_bValid)
        m_pDoc->PutAttributeValue(m_element, "GUID", guid);
}

// The link is copied, so later changes to the caller's link do not reach this set. Adding the same
// link twice gives two elements, as duplicates are not looked for.
bool CTranscriptLinks::AddLink(const CTranscriptLink& link)
{
    if (!m_bValid || !link.IsValid())
        return false;
    if (m_pDoc->AppendCopy(m_element, link.GetElement()) == nullptr)
        return false;
    m_bChanged = true;
    return true;
}

int32_t CTranscriptLinks::GetLinkCount() const
{
    if (!m_bValid)
        return 0;
    return static_cast<int32_t>(ChildElements(*m_pDoc, m_element, kLink).size());
}

// Walks only as far as the index-th TranscriptLink child and copies that element into a new
// document, so the result can outlive this set.
std::unique_ptr<CTranscriptLink> CTranscriptLinks::GetLink(int32_t index) const
{
    if (!m_bValid || index < 0)
        return nullptr;
    XMLNodePtr link = m_pDoc->FindChildElement(m_element, kLink, index);
    if (link == nullptr)
        return nullptr;
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kLinkSetTemplate);
    if (!doc)
        return nullptr;
    XMLNodePtr copy = doc->AppendCopy(doc->FindChildElement(doc->GetRootElement(), kTranscript), link);
    if (copy == nullptr)
        return nullptr;
    // Plain new is needed because the owning constructor is private: this class is a friend of
    // CTranscriptLink, but std::make_unique is not.
    return std::unique_ptr<CTranscriptLink>(new CTranscriptLink(std::move(doc), copy));
}

std::shared_ptr<CTranscriptLink> CTranscriptLinks::GetLinkPtr(int32_t index) const
{
    // The unique pointer converts to a shared one; a null result becomes an empty shared pointer.
    // Each call makes a fresh copy, so two calls with one index do not share a link.
    return GetLink(index);
}

CBundleXMLElementPtr CTranscriptLinks::GetElementCopy() const
{
    if (!m_bValid)
        return nullptr;
    // Starts from the template without a Transcript, because the element copied in is itself one.
    // The link-set template would leave an empty Transcript ahead of it.
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kEmptyLinkListTemplate);
    if (!doc)
        return nullptr;
    XMLNodePtr copy = doc->AppendCopy(doc->GetRootElement(), m_element);
    if (copy == nullptr)
        return nullptr;
    return std::make_unique<CBundleXMLElement>(std::move(doc), copy);
}

// ---------------------------------------------------------------- CTranscriptLinkList

CTranscriptLinkList::CTranscriptLinkList()
{
    m_bValid = CreateFromTemplate(kEmptyLinkListTemplate, kTranscriptLinkDocType) && GetRootElement() != nullptr;
}

CTranscriptLinkList::CTranscriptLinkList(const std::string& path)
{
    SDLOG_DEBUG("CTranscriptLinkList::CTranscriptLinkList(path)");
    m_bValid = Load(path, true) && GetRootElement() != nullptr;
    // Runs only on a valid document and before the list registers as a sender, so any conversion
    // is finished by then.
    if (m_bValid)
        ConvertOldDocument();
    RegisterEvents();
}

CTranscriptLinkList::~CTranscriptLinkList()
{
    // Saving has to happen here, while the base class still holds the document. A list built
    // without a path has no file name and is dropped unsaved unless it was given one.
    if (m_bValid && m_bChanged && !GetFileName().empty())
        (void)Save();  // logged; nothing is left to tell
    UnregisterAll();
}

std::string CTranscriptLinkList::ProducerName() const
{
    return "CTranscriptLinkList";
}

bool CTranscriptLinkList::Save()
{
    if (!m_bValid || GetFileName().empty())
        return false;
    const std::string full = XFileName(GetFileName()).GetFullPath();
    // Falls back to the name as stored when no full path could be formed.
    if (!SaveAs(full.empty() ? GetFileName() : full)) {
        SDLOG_ERROR("Failed to save the link document " + GetFileName());
        return false;
    }
    return true;
}

bool CTranscriptLinkList::AddLinks(const CTranscriptLinks& links)
{
    if (!m_bValid || !links.IsValid())
        return false;
    // Sets are not merged: adding one whose GUID is already present leaves two Transcript elements
    // with it. FindTranscript then returns the earlier one, while CountLinks adds up both.
    return AppendCopy(GetRootElement(), links.GetElement()) != nullptr;
}

XMLNodePtr CTranscriptLinkList::FindTranscript(const std::string& guid) const
{
    XMLNodePtr root = GetRootElement();
    if (GetNodeName(root) != kRoot)
        return nullptr;
    for (XMLNodePtr transcript : ChildElements(*this, root, kTranscript))
        if (GetAttributeValue(transcript, "GUID") == guid)
            return transcript;
    return nullptr;
}

XMLNodeList CTranscriptLinkList::AllLinks() const
{
    XMLNodeList out;
    XMLNodePtr root = GetRootElement();
    if (GetNodeName(root) != kRoot)
        return out;
    for (XMLNodePtr transcript : ChildElements(*this, root, kTranscript))
        for (XMLNodePtr link : ChildElements(*this, transcript, kLink))
            out.push_back(link);
    return out;
}

// Looks under all transcripts, not just one, since an exhibit may be linked from several.
bool CTranscriptLinkList::AnyLinkTo(const std::string& exhibitId) const
{
    for (XMLNodePtr link : AllLinks())
        if (GetAttributeValue(link, "ExhibitID") == exhibitId)
            return true;
    return false;
}

std::unique_ptr<CTranscriptLinks> CTranscriptLinkList::GetTranscriptLinks(const std::string& guid) const
{
    if (!m_bValid)
        return nullptr;
    XMLNodePtr transcript = FindTranscript(guid);
    if (transcript == nullptr)
        return nullptr;
    std::unique_ptr<CBundleXMLDoc> doc = DocumentFromTemplate(kEmptyLinkListTemplate);
    if (!doc)
        return nullptr;
    XMLNodePtr copy = doc->AppendCopy(doc->GetRootElement(), transcript);
    if (copy == nullptr)
        return nullptr;
    // The detached set starts unchanged, and edits to it come back into the list only through
    // AddLinks.
    return std::unique_ptr<CTranscriptLinks>(new CTranscriptLinks(std::move(doc), copy));
}

int32_t CTranscriptLinkList::CountLinks(const CContentId& transcript, const CContentId& exhibit) const
{
    if (!m_bValid)
        return 0;
    int32_t count = 0;
    XMLNodePtr root = GetRootElement();
    if (GetNodeName(root) != kRoot)
        return 0;
    for (XMLNodePtr element : ChildElements(*this, root, kTranscript)) {
        // Goes on past the first match, so links are summed over all elements that share the GUID.
        // With 2 and 3 matching links under two such elements the result is 5.
        if (GetAttributeValue(element, "GUID") != transcript.GetIdText())
            continue;
        for (XMLNodePtr link : ChildElements(*this, element, kLink))
            if (GetAttributeValue(link, "ExhibitID") == exhibit.GetIdText())
                ++count;
    }
    return count;
}

// Only the given transcript's own links are candidates: a matching link
// under another Transcript element must neither hide this one nor be
// touched.
bool CTranscriptLinkList::RemoveLink(const CContentId& transcript, const CContentId& exhibit,
                                     const CTranscriptRange& range)
{
    SDLOG_DEBUG("CTranscriptLinkList::RemoveLink");
    if (!m_bValid)
        return false;
    XMLNodePtr element = FindTranscript(transcript.GetIdText());
    if (element == nullptr)
        return false;
    // The first match in document order is taken and the search stops, so of two identical links
    // one call removes one.
    XMLNodePtr match = nullptr;
    for (XMLNodePtr link : ChildElements(*this, element, kLink)) {
        if (GetAttributeValue(link, "ExhibitID") == exhibit.GetIdText() && PointIs(*this, link, kStart, range.GetStart()) &&
            PointIs(*this, link, kEnd, range.GetEnd())) {
            match = link;
            break;
        }
    }
    if (match == nullptr || !RemoveNode(match))
        return false;
    m_bChanged = true;
    (void)Save();  // logged; still changed, so saved again when the list goes

    CPubLinkEvent event(BundleEvent::kLinkRemoved, transcript, exhibit, range);
    // Asked after the node is gone, otherwise the removed link would count itself. A link to the
    // exhibit from any other transcript in this document keeps the flag false.
    event.SetLastLink(!AnyLinkTo(exhibit.GetIdText()));
    // Fired last, so receivers that look at the list find the link already removed. The event is a
    // local object and ends with this call.
    Fire(&event);
    return true;
}

int32_t CTranscriptLinkList::RemoveLinks(const CContentId& transcript, const CContentId& exhibit)
{
    SDLOG_DEBUG("CTranscriptLinkList::RemoveLinks");
    if (!m_bValid)
        return 0;
    XMLNodePtr element = FindTranscript(transcript.GetIdText());
    if (element == nullptr)
        return 0;
    int32_t count = 0;
    // The loop runs over a list gathered beforehand, so removing a link does not upset the
    // iteration.
    for (XMLNodePtr link : ChildElements(*this, element, kLink)) {
        if (GetAttributeValue(link, "ExhibitID") != exhibit.GetIdText())
            continue;
        // A failed removal ends the loop but does not undo earlier ones: if the third of four
        // fails, the two removed are still saved, announced and returned as the count.
        if (!RemoveNode(link))
            break;
        ++count;
    }
    if (count == 0)
        return 0;
    m_bChanged = true;
    (void)Save();  // logged; still changed, so saved again when the list goes
    CMultiPubLinkEvent event(BundleEvent::kLinksRemoved, transcript, exhibit, {});
    Fire(&event);
    return count;
}

// A document written before RawPoint existed: no start point has a
// RawPoint of 0 or more. Every point is rewritten with it and the file
// saved; the list does not count as changed.
void CTranscriptLinkList::ConvertOldDocument()
{
    // Tests for a prefix: rfind with position 0 can match only at the start of the text. Documents
    // of another type are left as they are.
    if (GetCheckedDocType().rfind(kTranscriptLinkDocType, 0) != 0)
        return;
    XMLNodePtr root = GetRootElement();
    if (GetNodeName(root) != kRoot)
        return;
    // One start point that already has such a RawPoint is enough to treat the whole document as
    // converted.
    if (!SelectNodes(root, "Transcript/TranscriptLink[StartPoint[@RawPoint>=\"0\"] ]").empty())
        return;
    const XMLNodeList old = SelectNodes(root, "Transcript/TranscriptLink[StartPoint[@Page>=\"0\"]]");
    if (old.empty())
        return;
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        // Wraps the element in this list's own document, so the setters below change it in place.
        CTranscriptLink link(*this, *it);
        // Reading and writing back the same point looks idle, but the setter adds RawPoint. It
        // also normalises the other attributes: a Page of "007" becomes "7", and "70000" becomes
        // "0".
        link.SetStartPoint(link.GetStartPoint());
        link.SetEndPoint(link.GetEndPoint());
    }
    (void)Save();  // logged; the old form is read again next time
}

void CTranscriptLinkList::RegisterEvents()
{
    // Each code is checked by itself, so a list registers just those still without a producer, and
    // a second list alive at the same time adds none that the first already holds.
    for (const int32_t code : kRegisteredCodes)
        if (!IsEventRegistered(BundleEvent::kSourceLinks, code))
            RegisterEvent(BundleEvent::kSourceLinks, code);
}

