// The bundle.xml records: readers and writers.
#include "bundle/bundlerecords.h"

#include "base/sdlogger.h"
#include "util/textutil.h"

namespace {

// Every writer's template is a whole bundle document around the element;
// the DOCTYPE goes where "%s" stands.
const char kDocHead[] =
    "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n%s\r\n<Bundle GUID=\"\" Version=\"0\">\r\n";
const char kDocTail[] = "</Bundle>\r\n";
const char kDateTemplate[] = "<DateTime Year=\"\" Month=\"\" Day=\"\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>\r\n";
// The locator IDs of the templates hold a placeholder of their own (the
// parser registers only a non-empty ID, and only a registered one follows
// the values set later); the writers replace it.
std::string LocatorTemplate(size_t index)
{
    // The index keeps the placeholders apart, since an XML ID may occur once per document: three
    // locators start as L-0-0, L-0-1 and L-0-2.
    return "<Locator Page=\"\" ID=\"L-0-" + std::to_string(index) +
           "\" IDREF=\"\" GUID=\"\">\r\n"
           "<OriginalName></OriginalName>\r\n"
           "<Path Type=\"\"></Path>\r\n"
           "<ImageType Type=\"\"/>\r\n"
           "</Locator>\r\n";
}


// A missing attribute reads as empty text and so counts as no. The transcript flags use this test
// and the exhibit attributes use IsTrue, so "Yes" in an OCR attribute reads as false.
bool IsYes(const std::string& text) { return AsciiEqualNoCase(text, "YES"); }
bool IsTrue(const std::string& text) { return AsciiEqualNoCase(text, "true"); }

// The six attributes as the calendar reads them; no valid date: invalid.
COleDateTime ReadDate(const XMLDoc& doc, XMLNodePtr node)
{
    // The array goes to SetDateTime by position, so kBundleDateParts has to run from year down to
    // second, the same order WriteDate relies on.
    int32_t parts[6];
    for (int i = 0; i < 6; ++i)
        parts[i] = BundleDecimal(doc.GetAttributeValue(node, kBundleDateParts[i]));
    COleDateTime date;
    if (date.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]) != 0)
        date.SetStatus(COleDateTime::invalid);
    return date;
}

// The six fields; -1 each for an invalid date.
void WriteDate(XMLDoc& doc, XMLNodePtr node, const COleDateTime& date)
{
    const int32_t parts[6] = {date.GetYear(), date.GetMonth(), date.GetDay(),
                              date.GetHour(), date.GetMinute(), date.GetSecond()};
    for (int i = 0; i < 6; ++i)
        doc.PutAttributeValue(node, kBundleDateParts[i], std::to_string(parts[i]));
}

XMLNodePtr Child(const XMLDoc& doc, XMLNodePtr node, const char* name)
{
    return doc.FindChildElement(node, name, 0);
}

// Shared by the single locator writer and the exhibit writer. The node has to come from
// LocatorTemplate, whose placeholder ID is overwritten here, even by an empty strId.
void FillLocator(XMLDoc& doc, XMLNodePtr node, const CPubBundleLocator& locator)
{
    doc.PutAttributeValue(node, "Page", std::to_string(locator.nPage));
    doc.PutAttributeValue(node, "ID", locator.strId);
    doc.PutAttributeValue(node, "IDREF", locator.strIdRef);
    doc.PutAttributeValue(node, "GUID", locator.strGuid);
    if (XMLNodePtr image = Child(doc, node, "ImageType"))
        doc.PutAttributeValue(image, "Type", locator.strImageType);
    if (XMLNodePtr path = Child(doc, node, "Path")) {
        doc.SetNodeText(path, locator.strPath);
        doc.PutAttributeValue(path, "Type", locator.strPathType);
    }
}

}  // namespace

// ---------------------------------------------------------------- case and client

CBundleXMLElementPtr CCaseDescriptor::ToXMLNode() const
{
    const std::string text = std::string(kDocHead) +
                             "<Rariduvuv>\r\n</Rariduvuv>\r\n<Case>\r\n"
                             "<CaseDescriptor Plaintiff=\"\" Defendant=\"\" Number=\"\" Type=\"\">\r\n"
                             "</CaseDescriptor>\r\n</Case>\r\n" +
                             kDocTail;
    // The list names the nesting below the Bundle root and has to match the template text;
    // renaming or moving an element means changing both.
    CBundleXMLElementPtr element = BuildElementFromTemplate(text, {"Case", "CaseDescriptor"});
    if (!element)
        return nullptr;
    // Values are set after parsing, so a plaintiff such as "A & B" needs no escaping in the
    // template text.
    XMLDoc& doc = element->GetDocument();
    XMLNodePtr node = element->GetNode();
    doc.PutAttributeValue(node, "Plaintiff", strPlaintiff);
    doc.PutAttributeValue(node, "Defendant", strDefendant);
    doc.PutAttributeValue(node, "Type", strType);
    doc.PutAttributeValue(node, "Number", strNumber);
    doc.SetNodeText(node, strCaseName);
    return element;
}

CPubBundleClient::CPubBundleClient(const XMLDoc& doc, XMLNodePtr client)
    : strReference(doc.GetAttributeValue(client, "Reference")), strClientName(doc.GetNodeText(client))
{
}

// ---------------------------------------------------------------- transcript

CPubBundleTranscript::CPubBundleTranscript() : date(COleDateTime::GetCurrentTime()) {}

// Starts nPID at 0 rather than at the member default of -1, and leaves the date
// default-constructed when there is no DateTime child, where the default constructor takes the
// current time.
CPubBundleTranscript::CPubBundleTranscript(const XMLDoc& doc, XMLNodePtr transcript) : nPID(0)
{
    strGuid = doc.GetAttributeValue(transcript, "GUID");
    strType = doc.GetAttributeValue(transcript, "Type");
    nPID = BundleDecimal(doc.GetAttributeValue(transcript, "PID"));
    if (XMLNodePtr name = Child(doc, transcript, "Name"))
        strName = doc.GetNodeText(name);
    if (XMLNodePtr when = Child(doc, transcript, "DateTime"))
        date = ReadDate(doc, when);
    if (XMLNodePtr locator = Child(doc, transcript, "Locator")) {
        if (XMLNodePtr path = Child(doc, locator, "Path")) {
            strPath = doc.GetNodeText(path);
            strPathType = doc.GetAttributeValue(path, "Type");
            strLocatorId = doc.GetAttributeValue(locator, "ID");
        }
    }
    if (XMLNodePtr flags = Child(doc, transcript, "Flags")) {
        bIsDraft = IsYes(doc.GetAttributeValue(flags, "IsDraft"));
        bIsSigned = IsYes(doc.GetAttributeValue(flags, "IsSigned"));
        bIsMediaPresent = IsYes(doc.GetAttributeValue(flags, "IsMediaPresent"));
    }
    if (XMLNodePtr history = Child(doc, transcript, "GuidHistoryList")) {
        // Counts up until no item is found, so the list needs no stored length. Empty items are
        // skipped without ending the loop, and repeated texts collapse in the set: the items "a",
        // "", "a", "b" leave two entries.
        for (int i = 0;; ++i) {
            XMLNodePtr item = doc.FindChildElement(history, "GuidHistoryItem", i);
            if (!item)
                break;
            std::string text = doc.GetNodeText(item);
            if (!text.empty())
                guidHistory.insert(std::move(text));
        }
    }
}

// A defaulted assignment would replace the history instead of merging it, hence the list by hand.
// A field added to the class must be added here too; the defaulted copy constructor picks it up by
// itself.
CPubBundleTranscript& CPubBundleTranscript::operator=(const CPubBundleTranscript& other)
{
    // The range insert below must not be given iterators of the target's own set, so
    // self-assignment has to leave early.
    if (this == &other)
        return *this;
    strType = other.strType;
    nPID = other.nPID;
    strGuid = other.strGuid;
    strName = other.strName;
    strLocatorId = other.strLocatorId;
    date = other.date;
    bIsDraft = other.bIsDraft;
    bIsSigned = other.bIsSigned;
    bIsMediaPresent = other.bIsMediaPresent;
    strPath = other.strPath;
    strPathType = other.strPathType;
    // A target holding {a, b} assigned from {b, c} ends with {a, b, c}, so the two records can
    // still differ afterwards.
    guidHistory.insert(other.guidHistory.begin(), other.guidHistory.end());
    return *this;
}

CBundleXMLElementPtr CPubBundleTranscript::ToXMLNode() const
{
    // One history item per entry is in the template; the values are set
    // through the document, never pasted into the text.
    std::string items;
    // The number of empty items has to equal guidHistory.size(), because the loop at the end fills
    // them by index without testing for a missing node.
    for (size_t i = 0; i < guidHistory.size(); ++i)
        items += "<GuidHistoryItem></GuidHistoryItem>\r\n";
    const std::string text = std::string(kDocHead) + "<Case>\r\n<BundleSet>\r\n" +
                             "<BundleTranscript PID=\"\" Type=\"\" GUID=\"\">\r\n" + "<Name></Name>\r\n" +
                             kDateTemplate +
                             "<Locator Page=\"\" ID=\"L-0\" IDREF=\"\" GUID=\"\">\r\n"
                             "<Path Type=\"\"></Path>\r\n"
                             "</Locator>\r\n"
                             "<Flags IsDraft=\"No\" IsSigned=\"No\" IsMediaPresent=\"No\"/>\r\n"
                             "<GuidHistoryList>\r\n" +
                             items + "</GuidHistoryList>\r\n</BundleTranscript>\r\n</BundleSet>\r\n</Case>\r\n" +
                             kDocTail;
    CBundleXMLElementPtr element = BuildElementFromTemplate(text, {"Case", "BundleSet", "BundleTranscript"});
    if (!element)
        return nullptr;
    XMLDoc& doc = element->GetDocument();
    XMLNodePtr node = element->GetNode();
    doc.PutAttributeValue(node, "GUID", strGuid);
    doc.PutAttributeValue(node, "Type", strType);
    doc.PutAttributeValue(node, "PID", std::to_string(nPID));
    if (XMLNodePtr when = Child(doc, node, "DateTime"))
        WriteDate(doc, when, date);
    if (XMLNodePtr name = Child(doc, node, "Name"))
        doc.SetNodeText(name, strName);
    if (XMLNodePtr locator = Child(doc, node, "Locator")) {
        doc.PutAttributeValue(locator, "ID", strLocatorId);
        if (XMLNodePtr path = Child(doc, locator, "Path")) {
            doc.SetNodeText(path, strPath);
            doc.PutAttributeValue(path, "Type", strPathType);
        }
    }
    if (XMLNodePtr flags = Child(doc, node, "Flags")) {
        doc.PutAttributeValue(flags, "IsDraft", bIsDraft ? "Yes" : "No");
        doc.PutAttributeValue(flags, "IsSigned", bIsSigned ? "Yes" : "No");
        doc.PutAttributeValue(flags, "IsMediaPresent", bIsMediaPresent ? "Yes" : "No");
    }
    if (XMLNodePtr history = Child(doc, node, "GuidHistoryList")) {
        // The set iterates in byte order, so the items come out sorted by text and not in the
        // order they were read.
        int i = 0;
        for (const std::string& entry : guidHistory)
            doc.SetNodeText(doc.FindChildElement(history, "GuidHistoryItem", i++), entry);
    }
    return element;
}

// ---------------------------------------------------------------- locator

CPubBundleLocator::CPubBundleLocator() : strGuid(CreateNewGuidString()) {}

// A missing GUID stays empty here; unlike the default constructor and the exhibit reader, this one
// makes no new one.
CPubBundleLocator::CPubBundleLocator(const XMLDoc& doc, XMLNodePtr locator)
{
    strGuid = doc.GetAttributeValue(locator, "GUID");
    if (XMLNodePtr image = Child(doc, locator, "ImageType"))
        strImageType = doc.GetAttributeValue(image, "Type");
    // Presence decides, not content: an empty PathV2 still hides Path. Text and Type are taken
    // from the same element, so a path is not paired with the kind of the other one.
    XMLNodePtr path = Child(doc, locator, "PathV2");
    if (!path)
        path = Child(doc, locator, "Path");
    if (path) {
        strPath = doc.GetNodeText(path);
        strPathType = doc.GetAttributeValue(path, "Type");
    }
    nPage = BundleDecimal(doc.GetAttributeValue(locator, "Page"));
    strId = doc.GetAttributeValue(locator, "ID");
    strIdRef = doc.GetAttributeValue(locator, "IDREF");
}

CBundleXMLElementPtr CPubBundleLocator::ToXMLNode() const
{
    const std::string text = std::string(kDocHead) + "<Case>\r\n<BundleSet>\r\n<BundleExhibit>\r\n" +
                             LocatorTemplate(0) + "</BundleExhibit>\r\n</BundleSet>\r\n</Case>\r\n" + kDocTail;
    CBundleXMLElementPtr element =
        BuildElementFromTemplate(text, {"Case", "BundleSet", "BundleExhibit", "Locator"});
    if (!element)
        return nullptr;
    FillLocator(element->GetDocument(), element->GetNode(), *this);
    return element;
}

// ---------------------------------------------------------------- exhibit

CPubBundleExhibit::CPubBundleExhibit() : strGuid(CreateNewGuidString()) {}

// Both initial values give way to what the attributes hold, so an element without IsImage reads as
// false although a default-constructed exhibit is an image.
CPubBundleExhibit::CPubBundleExhibit(const XMLDoc& doc, XMLNodePtr exhibit) : bImage(false), nVersion(0)
{
    strGuid = doc.GetAttributeValue(exhibit, "GUID");
    // The exhibit thus has a GUID after reading, but a new one is not put back into the source
    // document, so reading the same element again gives a different GUID.
    if (strGuid.empty())
        strGuid = CreateNewGuidString();
    strExhibitName = doc.GetAttributeValue(exhibit, "ExhibitName");
    strExhibitTitle = doc.GetAttributeValue(exhibit, "ExhibitTitle");
    strExhibitNum = doc.GetAttributeValue(exhibit, "ExhibitNum");
    bOCR = IsTrue(doc.GetAttributeValue(exhibit, "OCR"));
    nVersion = BundleDecimal(doc.GetAttributeValue(exhibit, "Version"));
    bImage = IsTrue(doc.GetAttributeValue(exhibit, "IsImage"));
    if (XMLNodePtr when = Child(doc, exhibit, "DateTime"))
        date = ReadDate(doc, when);
    for (int i = 0;; ++i) {
        XMLNodePtr node = doc.FindChildElement(exhibit, "Locator", i);
        if (!node)
            break;
        CPubBundleLocator locator(doc, node);
        // Passing the GUID together with the moved locator works because std::pair builds its key
        // before its value. With duplicate GUIDs, empty ones included, the first locator in the
        // document stays and later ones are dropped.
        locators.emplace(locator.strGuid, std::move(locator));
    }
}

// As with the transcript, plain fields are overwritten and new ones must be added by hand, but the
// map is merged. If the target holds GUID g with page 1 and the source holds it with page 5, the
// target keeps page 1; ReplaceLocator is the call that overwrites.
CPubBundleExhibit& CPubBundleExhibit::operator=(const CPubBundleExhibit& other)
{
    if (this == &other)
        return *this;
    strGuid = other.strGuid;
    strExhibitName = other.strExhibitName;
    strExhibitTitle = other.strExhibitTitle;
    strExhibitNum = other.strExhibitNum;
    bOCR = other.bOCR;
    bImage = other.bImage;
    date = other.date;
    nReserved = other.nReserved;
    nVersion = other.nVersion;
    // emplace keeps an entry the target already holds.
    for (const auto& [guid, locator] : other.locators)
        locators.emplace(guid, locator);
    return *this;
}

CBundleXMLElementPtr CPubBundleExhibit::ToXMLNode() const
{
    std::string text = std::string(kDocHead) + "<Case>\r\n<BundleSet>\r\n" +
                       "<BundlePortableExhibit Version=\"1\" GUID=\"\" ExhibitName=\"\" ExhibitTitle=\"\" "
                       "ExhibitNum=\"\" OCR=\"FALSE\" IsImage=\"TRUE\">\r\n" +
                       kDateTemplate;
    // The loop that fills the locators finds them by position, so there has to be one template
    // element per map entry.
    for (size_t i = 0; i < locators.size(); ++i)
        text += LocatorTemplate(i);
    text += std::string("</BundlePortableExhibit>\r\n</BundleSet>\r\n</Case>\r\n") + kDocTail;
    CBundleXMLElementPtr element = BuildElementFromTemplate(text, {"Case", "BundleSet", "BundlePortableExhibit"});
    if (!element)
        return nullptr;
    XMLDoc& doc = element->GetDocument();
    XMLNodePtr node = element->GetNode();
    doc.PutAttributeValue(node, "Version", "1");
    doc.PutAttributeValue(node, "ExhibitName", strExhibitName);
    doc.PutAttributeValue(node, "ExhibitTitle", strExhibitTitle);
    doc.PutAttributeValue(node, "ExhibitNum", strExhibitNum);
    doc.PutAttributeValue(node, "GUID", strGuid);
    doc.PutAttributeValue(node, "OCR", bOCR ? "TRUE" : "FALSE");
    doc.PutAttributeValue(node, "IsImage", bImage ? "TRUE" : "FALSE");
    // A zero date keeps the template's empty one.
    if (date.GetDate() != 0.0)
        if (XMLNodePtr when = Child(doc, node, "DateTime"))
            WriteDate(doc, when, date);
    // The counter and the map iterator advance together, so the n-th locator element receives the
    // n-th entry in GUID order. The map key is not needed, because the locator carries its GUID
    // itself.
    int i = 0;
    for (const auto& [guid, locator] : locators)
        FillLocator(doc, doc.FindChildElement(node, "Locator", i++), locator);
    return element;
}

bool CPubBundleExhibit::GetLocator(int32_t index, CPubBundleLocator& locator) const
{
    // The cast folds both range checks into one: -1 becomes 4294967295, which is not below the
    // size.
    if (static_cast<uint32_t>(index) >= locators.size())
        return false;
    auto it = locators.begin();
    // A map has no random access, so this step is linear in the index and a walk over all locators
    // by index takes quadratic time. Indices also shift when AddLocator inserts a GUID that sorts
    // earlier.
    std::advance(it, index);
    locator = it->second;
    return true;
}

bool CPubBundleExhibit::AddLocator(const CPubBundleLocator& locator)
{
    // The answer does not tell whether anything was inserted; a caller who needs to know can
    // compare GetLocatorCount before and after.
    locators.emplace(locator.strGuid, locator);
    return true;
}

bool CPubBundleExhibit::ReplaceLocator(const CPubBundleLocator& locator)
{
    auto it = locators.find(locator.strGuid);
    if (it == locators.end())
        return false;
    // The incoming locator carries the GUID just searched for, so key and value still agree after
    // the overwrite.
    it->second = locator;
    return true;
}

std::string CPubBundleExhibit::GetDisplayName() const
{
    // Name "P-12" with title "Contract" gives "P-12 Contract"; when both are "Contract" the word
    // appears once, and when both are empty so is the result.
    if (strExhibitName.empty() || strExhibitName == strExhibitTitle)
        return strExhibitTitle;
    return strExhibitName + " " + strExhibitTitle;
}

