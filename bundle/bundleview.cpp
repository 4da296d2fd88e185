// The read-only bundle view and the locator path functions.
#include "bundle/bundleview.h"

#include "base/sdlogger.h"
#include "util/textutil.h"

#include <climits>
#include <cstddef>
#include <string_view>

namespace {

const char* const kDateParts[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

bool FlagIsYes(const XMLDoc& doc, XMLNodePtr flags, const char* name)
{
    return flags && AsciiEqualNoCase(doc.GetAttributeValue(flags, name), "Yes");
}

// The folder of a document's file name through its last separator; empty
// for a name without one.
std::string FolderOf(const CBundleXMLDoc& doc)
{
    const std::string& name = doc.GetFileName();
    // Both separators count, whatever the platform: "C:\cases\bundle.xml" gives "C:\cases\". For a
    // bare "bundle.xml" the folder is empty, so a path appended to it stays relative.
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

bool IsRelativeType(const std::string& type) { return AsciiEqualNoCase(type, "Relative"); }

}  // namespace

// Tracks the depth step by step and fails as soon as it drops below zero, not just at the end:
// "a/../../b/c" goes 1, 0, -1 and is refused, although its final depth would be 1.
bool IsRelativePathInside(const std::string& path)
{
    int64_t depth = 0;
    size_t at = 0;
    while (at <= path.size()) {
        // An empty path or a trailing separator gives an empty step, which like "." leaves the
        // depth alone; the empty path therefore counts as inside.
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view step(path.data() + at, end - at);
        if (step == "..") {
            if (--depth < 0)
                return false;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        at = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------- CBundle

CBundle::CBundle(const std::string& path, bool readOnly) : m_bReadOnly(readOnly)
{
    SDLOG_DEBUG("CBundle::CBundle");
    // m_bLoaded has to hold the result of Load before the counts below, since SelectItems tests it
    // and answers nothing for a bundle that failed to load.
    m_bLoaded = Load(path, true);
    m_nItemCount = GetTranscriptCount();
    // The locators are counted in place: the same sum as walking exhibit
    // objects, without a copy per exhibit.
    for (XMLNodePtr exhibit : SelectItems("BundleExhibit")) {
        const int32_t locators = static_cast<int32_t>(SelectNodes(exhibit, "Locator").size());
        // Tested by subtraction so that the sum itself cannot overflow; at the limit the count
        // stays at what was added so far.
        if (m_nItemCount > INT32_MAX - locators)
            break;
        m_nItemCount += locators;
    }
}

std::string CBundle::FilterDocTypeName(const std::string& docTypeText, const std::string& name)
{
    return BundleFilterOldFormat(docTypeText, name);
}

CBundle::~CBundle()
{
    // The conditions run left to right, so Save is reached only when the first three hold. A
    // destructor has no result to answer, so a failure is just logged; a caller who must know has
    // to save before this point.
    if (m_bModified && !m_bReadOnly && !GetFileName().empty() && !Save())
        SDLOG_ERROR("Cannot save the bundle document " + GetFileName());
}

void CBundle::SetVersion(int32_t version)
{
    // Does nothing without a root. The destructor writes the new version only if the caller also
    // calls SetModified(true).
    if (XMLNodePtr root = GetRootElement())
        PutAttributeValue(root, "Version", std::to_string(version));
}

XMLNodeList CBundle::SelectItems(const char* name) const
{
    if (!m_bLoaded)
        return {};
    XMLNodePtr caseNode = nullptr;
    XMLNodePtr set = nullptr;
    if (!FindChild(GetRootElement(), "Case", caseNode) || !FindChild(caseNode, "BundleSet", set))
        return {};
    return SelectNodes(set, name);
}

namespace {

template <class T>
std::unique_ptr<T> ItemAt(const XMLNodeList& items, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return nullptr;
    return std::make_unique<T>(items[static_cast<size_t>(index)]);
}

int32_t CountOf(const XMLNodeList& items)
{
    // Caps the count at INT32_MAX, where a plain cast could turn a larger size into a negative
    // number.
    return items.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(items.size());
}

}  // namespace

int32_t CBundle::GetTranscriptCount() const { return CountOf(SelectItems("BundleTranscript")); }

std::unique_ptr<CBundleTranscript> CBundle::GetTranscript(int32_t index) const
{
    // The list is selected anew on each call, so a loop over all indices repeats the search every
    // time, and an index refers to the document as it is now.
    return ItemAt<CBundleTranscript>(SelectItems("BundleTranscript"), index);
}

int32_t CBundle::GetExhibitCount() const { return CountOf(SelectItems("BundleExhibit")); }

std::unique_ptr<CBundleExhibit> CBundle::GetExhibit(int32_t index) const
{
    return ItemAt<CBundleExhibit>(SelectItems("BundleExhibit"), index);
}

// Portable exhibits are left out of GetItemCount, which adds up the transcripts and the locators
// of BundleExhibit elements.
int32_t CBundle::GetPortableExhibitCount() const { return CountOf(SelectItems("BundlePortableExhibit")); }

std::unique_ptr<CBundlePortableExhibit> CBundle::GetPortableExhibit(int32_t index) const
{
    return ItemAt<CBundlePortableExhibit>(SelectItems("BundlePortableExhibit"), index);
}

// ---------------------------------------------------------------- elements

CBundleElementDoc::CBundleElementDoc(XMLNodePtr element)
{
    if (!element || !CreateDocument())
        return;
    // The document itself is passed as the parent, which places the copy at its top level.
    // m_element points into this object's own document and must not be used after the object is
    // gone.
    m_element = AppendCopy(reinterpret_cast<XMLNodePtr>(GetDocument()), element);
    m_bValid = HasDocument() && m_element != nullptr;
}

CBundleElementDoc::~CBundleElementDoc() = default;

std::string CBundleElementDoc::Attribute(const char* name) const
{
    return m_bValid ? GetAttributeValue(m_element, name) : std::string();
}

XMLNodePtr CBundleElementDoc::Child(const char* name) const
{
    return m_bValid ? FindChildElement(m_element, name, 0) : nullptr;
}

std::unique_ptr<CBundleLocator> CBundleElementDoc::LocatorAt(int32_t index) const
{
    if (!m_bValid)
        return nullptr;
    return ItemAt<CBundleLocator>(SelectNodes(m_element, "Locator"), index);
}

int32_t CBundleElementDoc::LocatorCount() const
{
    return m_bValid ? CountOf(SelectNodes(m_element, "Locator")) : 0;
}

CBundleTranscript::~CBundleTranscript() = default;

std::string CBundleTranscript::GetName() const { return GetNodeText(Child("Name")); }

COleDateTime CBundleTranscript::GetDateTime() const
{
    COleDateTime date;
    // Set before the lookup, so that the early return answers an invalid date and not a
    // default-constructed one.
    date.SetStatus(COleDateTime::invalid);
    XMLNodePtr node = Child("DateTime");
    if (!node)
        return date;
    int32_t parts[6] = {};
    // Tells six zeros, as missing attributes give, from real content; a midnight date such as
    // 2004, 3, 9, 0, 0, 0 still passes on its first three numbers.
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        parts[i] = BundleDecimal(GetAttributeValue(node, kDateParts[i]));
        any = any || parts[i] != 0;
    }
    // Numbers that form no date give the invalid date, whatever else.
    if (!any || date.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]) != 0)
        date.SetStatus(COleDateTime::invalid);
    return date;
}

std::string CBundleTranscript::GetPath(std::string& pathType) const
{
    // Cleared first, so that a value left in the caller's string does not survive the early
    // return.
    pathType.clear();
    XMLNodePtr path = FindChildElement(Child("Locator"), "Path", 0);
    if (!path)
        return {};
    pathType = GetAttributeValue(path, "Type");
    return GetNodeText(path);
}

bool CBundleTranscript::IsDraft() const { return FlagIsYes(*this, Child("Flags"), "IsDraft"); }
bool CBundleTranscript::IsSigned() const { return FlagIsYes(*this, Child("Flags"), "IsSigned"); }
bool CBundleTranscript::IsMediaPresent() const { return FlagIsYes(*this, Child("Flags"), "IsMediaPresent"); }

CBundleExhibit::~CBundleExhibit() = default;

std::string CBundleExhibit::GetName() const { return GetNodeText(Child("Name")); }

bool CBundleExhibit::IsOCR() const
{
    const std::string ocr = Attribute("OCR");
    // The test for empty text guards the access to ocr[0]. A bare "T" counts as true here but not
    // in the portable exhibit, which compares the whole word.
    return !ocr.empty() && (ocr[0] == 'T' || ocr[0] == 't');
}

CBundlePortableExhibit::~CBundlePortableExhibit() = default;

bool CBundlePortableExhibit::IsOCR() const { return AsciiEqualNoCase(Attribute("OCR"), "TRUE"); }

CBundleLocator::~CBundleLocator() = default;

// GetPath and GetPathType both go through here, so the text and its type come from the same
// element.
XMLNodePtr CBundleLocator::PathNode() const
{
    XMLNodePtr node = Child("PathV2");
    return node ? node : Child("Path");
}

std::string CBundleLocator::GetPath() const { return GetNodeText(PathNode()); }

std::string CBundleLocator::GetPathType() const { return GetAttributeValue(PathNode(), "Type"); }

// ---------------------------------------------------------------- paths

std::string GetLocatorFullPath(const CBundleLocator& locator, const CBundleXMLDoc* bundleDocument)
{
    const std::string path = locator.GetPath();
    if (!bundleDocument || !IsRelativeType(locator.GetPathType()))
        return path;
    // A bundle's relative paths name files inside its folder; one that
    // leads out of it names nothing of the bundle's.
    if (!IsRelativePathInside(path)) {
        SDLOG_WARN("Locator path leaves the bundle folder: " + path);
        return {};
    }
    // The stored path is appended unchanged: folder "/b/" with ".\x.pdf" gives "/b/.\x.pdf", where
    // ResolveBundlePath gives "/b/x.pdf".
    return FolderOf(*bundleDocument) + path;
}

std::string ResolveBundlePath(const std::string& path, const std::string& pathType,
                              const CBundleXMLDoc* bundleDocument)
{
    if (!bundleDocument || !IsRelativeType(pathType))
        return path;
    if (!IsRelativePathInside(path)) {
        SDLOG_WARN("Bundle path leaves the bundle folder: " + path);
        return {};
    }
    // Only the ".\" that relative paths are written with is dropped: a path
    // stored without it keeps its first characters.
    const bool dotted = path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/');
    // One prefix at most is dropped: ".\.\x.pdf" is appended as ".\x.pdf". A name such as ".notes"
    // stays whole, because its second character is no separator.
    return FolderOf(*bundleDocument) + (dotted ? path.substr(2) : path);
}
