// The bundle index: its items, read from and written to BundleIndex.xml.
#include "bundle/bundleindex.h"

#include "base/sdlogger.h"
#include "util/textutil.h"

#include <algorithm>

// The head shared by both templates, so that an item document and the index document start alike.
// The "%s" is plain text here and is filled when a document is made from the template.
#define QV_INDEX_HEAD                                      \
    "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n%s\r\n" \
    "<BundleIndex UpgradeQueried=\"No\" Version=\"2\">\r\n"

const char kBundleIndexTemplate[] =
    QV_INDEX_HEAD
    "<Rariduvuv>\r\n"
    "<CompanyName></CompanyName>\r\n"
    "<Phone AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Fax AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Email></Email>\r\n"
    "<SchedulingPage URL=\"\"></SchedulingPage>\r\n"
    "</Rariduvuv>\r\n"
    "<BundleIndexSet>\r\n"
    "</BundleIndexSet>\r\n"
    "</BundleIndex>\r\n";

// One empty item inside a complete index document. ToXMLNode fills it, and SaveIndex copies the
// item element across into the real index.
const char kBundleIndexItemTemplate[] =
    QV_INDEX_HEAD
    "<Rariduvuv></Rariduvuv>\r\n"
    "<BundleIndexSet>\r\n"
    "<BundleIndexItem ID=\"\" GUID=\"\" MatterNumber=\"\" Published=\"No\">\r\n"
    "<Title></Title>\r\n"
    "<Client Reference=\"\"></Client>\r\n"
    "<DateTime Year=\"\" Month=\"\" Day=\"\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>\r\n"
    "<FileCount Files=\"\"/>\r\n"
    "<Size Bytes=\"\"/>\r\n"
    "<Locator>\r\n"
    "<Path Type=\"\"></Path>\r\n"
    "</Locator>\r\n"
    "</BundleIndexItem>\r\n"
    "</BundleIndexSet>\r\n"
    "</BundleIndex>\r\n";

#undef QV_INDEX_HEAD

namespace {

const char kRootName[] = "BundleIndex";

// The number of an ID "BI-n": what follows its first three characters.
int32_t NumberOfId(const std::string& id)
{
    // Three characters or fewer leave no digits after "BI-", which counts as 0.
    if (id.size() <= 3)
        return 0;
    // "BI-12" gives 12. The prefix itself is not compared, and a negative number becomes 0, so no
    // item read from a file can carry the -1 that means "not numbered yet".
    return std::clamp(BundleDecimal(id.substr(3)), 0, kMaxIndexItemNumber);
}

}  // namespace

// ---------------------------------------------------------------- items

CPubBundleIndexItem::CPubBundleIndexItem() : dtDate(COleDateTime::GetCurrentTime()) {}

// Starts at number 0 and not at the -1 of a new item: an element without an ID counts as numbered,
// and UpdateIndexItem will not give it another number. A null element leaves an otherwise empty
// item.
CPubBundleIndexItem::CPubBundleIndexItem(const XMLDoc& doc, XMLNodePtr element) : nNumber(0)
{
    if (!element)
        return;
    strGuid = doc.GetAttributeValue(element, "GUID");
    strMatterNumber = doc.GetAttributeValue(element, "MatterNumber");
    nNumber = NumberOfId(doc.GetAttributeValue(element, "ID"));
    strTitle = doc.GetNodeText(doc.FindChildElement(element, "Title", 0));
    if (XMLNodePtr client = doc.FindChildElement(element, "Client", 0)) {
        strClientName = doc.GetNodeText(client);
        strClientReference = doc.GetAttributeValue(client, "Reference");
    }
    // Without a DateTime the zero date stands, valid.
    if (XMLNodePtr date = doc.FindChildElement(element, "DateTime", 0)) {
        // Filled in the order year, month, day, hour, minute, second, which both SetDateTime and
        // the writing in ToXMLNode rely on.
        int32_t parts[6];
        for (int i = 0; i < 6; ++i)
            parts[i] = BundleDecimal(doc.GetAttributeValue(date, kBundleDateParts[i]));
        dtDate.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    }
    if (XMLNodePtr path = doc.FindChildElement(doc.FindChildElement(element, "Locator", 0), "Path", 0)) {
        strPath = doc.GetNodeText(path);
        strPathType = doc.GetAttributeValue(path, "Type");
    }
    if (XMLNodePtr files = doc.FindChildElement(element, "FileCount", 0))
        nFileCount = BundleDecimal(doc.GetAttributeValue(files, "Files"));
    if (XMLNodePtr size = doc.FindChildElement(element, "Size", 0))
        nSize = BundleDecimal(doc.GetAttributeValue(size, "Bytes"));
}

// Fills a private copy of the item template. The set and the item element must be there; each of
// the other children is optional and is passed over when the template lacks it.
CBundleXMLElementPtr CPubBundleIndexItem::ToXMLNode() const
{
    auto doc = std::make_unique<CPubBundleXMLDoc>();
    if (!doc->CreateFromTemplate(kBundleIndexItemTemplate, kRootName))
        return nullptr;
    XMLNodePtr set = nullptr;
    XMLNodePtr item = nullptr;
    if (!doc->FindChild(doc->GetRootElement(), "BundleIndexSet", set) ||
        !doc->FindChild(set, "BundleIndexItem", item))
        return nullptr;

    doc->PutAttributeValue(item, "GUID", strGuid);
    doc->PutAttributeValue(item, "ID", "BI-" + std::to_string(nNumber));
    doc->PutAttributeValue(item, "MatterNumber", strMatterNumber);
    XMLNodePtr child = nullptr;
    if (doc->FindChild(item, "DateTime", child)) {
        // An invalid date answers -1 for every part.
        const int32_t parts[6] = {dtDate.GetYear(), dtDate.GetMonth(),  dtDate.GetDay(),
                                  dtDate.GetHour(), dtDate.GetMinute(), dtDate.GetSecond()};
        for (int i = 0; i < 6; ++i)
            doc->PutAttributeValue(child, kBundleDateParts[i], std::to_string(parts[i]));
    }
    if (doc->FindChild(item, "Title", child))
        doc->SetNodeText(child, strTitle);
    XMLNodePtr path = nullptr;
    if (doc->FindChild(item, "Locator", child) && doc->FindChild(child, "Path", path)) {
        doc->SetNodeText(path, strPath);
        doc->PutAttributeValue(path, "Type", strPathType);
    }
    if (doc->FindChild(item, "Client", child)) {
        doc->SetNodeText(child, strClientName);
        doc->PutAttributeValue(child, "Reference", strClientReference);
    }
    if (doc->FindChild(item, "FileCount", child))
        doc->PutAttributeValue(child, "Files", std::to_string(nFileCount));
    if (doc->FindChild(item, "Size", child))
        doc->PutAttributeValue(child, "Bytes", std::to_string(nSize));
    // The element takes the document along with the node, because the node lies inside that
    // document. Moving the unique_ptr does not move the document, so the node pointer stays good.
    return std::make_unique<CBundleXMLElement>(std::move(doc), item);
}

// ---------------------------------------------------------------- the index

CPubBundleIndex::CPubBundleIndex()
{
    SDLOG_DEBUG("CPubBundleIndex::CPubBundleIndex");
    CreateFromTemplate(kBundleIndexTemplate, kRootName);
}

CPubBundleIndex::~CPubBundleIndex() { m_items.clear(); }

// A second call after a successful load does not read the file again; it walks the document in
// memory, and items already in the map keep their values.
void CPubBundleIndex::ReadIndex()
{
    SDLOG_DEBUG("CPubBundleIndex::ReadIndex");
    // A refused old format fails the load but stays in memory: its items
    // are read all the same.
    if (!m_bLoaded && Load(m_strIndexPath, true))
        m_bLoaded = true;
    XMLNodePtr root = GetRootElement();
    XMLNodePtr nested = nullptr;
    if (FindChild(root, kRootName, nested) && HasAttribute(nested, "Version"))
        m_nVersion = BundleDecimal(GetAttributeValue(nested, "Version"));
    XMLNodePtr set = nullptr;
    if (!FindChild(root, "BundleIndexSet", set))
        return;
    for (XMLNodePtr element : SelectNodes(set, "BundleIndexItem")) {
        CPubBundleIndexItem item(*this, element);
        // The item class declares its copy constructor and therefore has no move constructor, so
        // std::move copies here and the key cannot be taken from an emptied item.
        m_items.emplace(item.strGuid, std::move(item));  // the first of a GUID stays
    }
}

int32_t CPubBundleIndex::GetMaxItemNumber() const
{
    uint32_t highest = 0;
    // Compared as unsigned, a negative number would rank above all positive ones; NextItemNumber
    // then answers its upper limit.
    for (const auto& [guid, item] : m_items)
        highest = std::max(highest, static_cast<uint32_t>(item.nNumber));
    return static_cast<int32_t>(highest);
}

int32_t CPubBundleIndex::NextItemNumber() const
{
    // Added in 64 bits so that the step past the largest number cannot overflow. An empty index
    // gives 1, a highest number of 7 gives 8, and INT32_MAX stays INT32_MAX.
    const int64_t next = int64_t{static_cast<uint32_t>(GetMaxItemNumber())} + 1;
    return next > kMaxIndexItemNumber ? kMaxIndexItemNumber : static_cast<int32_t>(next);
}

// The GUID is tried first, then the path, and an item that matches neither is new. The path step
// covers a package file that now holds a bundle with another GUID: its old entry goes and the
// index does not list the file twice. The caller's item receives the number it was stored under.
bool CPubBundleIndex::AddIndexItem(CPubBundleIndexItem& item)
{
    SDLOG_DEBUG("CPubBundleIndex::AddIndexItem");
    if (item.strGuid.empty()) {
        SDLOG_DEBUG("No guid for bundle index item in CPubBundleIndex::AddIndexItem()");
        return false;
    }
    CPubBundleIndexItem found;
    if (m_items.count(item.strGuid)) {
        UpdateIndexItem(item);
    } else if (FindItemByPath(item.strPath, found)) {
        (void)ReplaceIndexItemByPath(item);  // the path was just found; a failed save is logged
    } else {
        item.nNumber = NextItemNumber();
        m_items.emplace(item.strGuid, item);
        (void)SaveIndex();  // logged; the index in memory holds the change
    }
    return true;
}

bool CPubBundleIndex::UpdateIndexItem(CPubBundleIndexItem& item)
{
    auto it = m_items.find(item.strGuid);
    if (it == m_items.end())
        return false;
    // An item arriving with -1 gets a fresh number, not the one its stored entry had: with a
    // highest number of 5 it becomes 6.
    if (item.nNumber == -1)
        item.nNumber = NextItemNumber();
    // The whole entry is replaced, so a field left empty in the new item empties the stored one
    // too.
    it->second = item;
    (void)SaveIndex();  // logged; the index in memory holds the change
    return true;
}

bool CPubBundleIndex::ReplaceIndexItemByPath(CPubBundleIndexItem& item)
{
    auto samePath = [this, &item] {
        return std::find_if(m_items.begin(), m_items.end(), [&item](const auto& entry) {
            return AsciiEqualNoCase(entry.second.strPath, item.strPath);
        });
    };
    auto it = samePath();
    if (it == m_items.end())
        return false;
    // Numbered while the old entries are still in the map, so their numbers count towards the
    // highest. This number is kept if the GUID turns out to have an entry; otherwise it is worked
    // out again below.
    if (item.nNumber == -1)
        item.nNumber = NextItemNumber();
    // Every item of that path goes, one after the other, before the item is
    // added; a loop rather than a call chain, since a file may hold any
    // number of them. The file is rewritten once at the end.
    while (it != m_items.end()) {
        // Erasing ends the life of this iterator, hence the new search from the start further
        // down.
        m_items.erase(it);
        if (item.strGuid.empty())
            break;
        // The GUID already has an entry of its own, so that entry takes the item and no second one
        // is added. AddIndexItem comes here only when the GUID is not in the map.
        if (auto same = m_items.find(item.strGuid); same != m_items.end()) {
            same->second = item;
            break;
        }
        it = samePath();
        if (it == m_items.end()) {
            // Numbered from what remains. If entries 3 and 4 shared the path and were the whole
            // index, the new item gets 1; with an unrelated entry 9 left it gets 10.
            item.nNumber = NextItemNumber();
            m_items.emplace(item.strGuid, item);
        }
    }
    (void)SaveIndex();  // logged; the index in memory holds the change
    return true;
}

bool CPubBundleIndex::RemoveIndexItem(const CPubBundleIndexItem& item)
{
    auto it = m_items.find(item.strGuid);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    (void)SaveIndex();  // logged; the index in memory holds the change
    return true;
}

bool CPubBundleIndex::FindItemByGuid(const std::string& guid, CPubBundleIndexItem& item) const
{
    auto it = m_items.find(guid);
    if (it == m_items.end())
        return false;
    item = it->second;
    return true;
}

// Walks the map in GUID order, so of several entries with one path the first GUID wins. On a miss
// the caller's item is left as it was.
bool CPubBundleIndex::FindItemByPath(const std::string& path, CPubBundleIndexItem& item) const
{
    for (const auto& [guid, candidate] : m_items) {
        if (AsciiEqualNoCase(candidate.strPath, path)) {
            item = candidate;
            return true;
        }
    }
    return false;
}

bool CPubBundleIndex::SaveIndex()
{
    SDLOG_DEBUG("CPubBundleIndex::SaveIndex");
    // Throws away the old tree, so nodes taken from it earlier must not be used afterwards. The
    // items in the map are copies and do not depend on it.
    if (!CreateFromTemplate(kBundleIndexTemplate, kRootName))
        return false;
    XMLNodePtr root = GetRootElement();
    PutAttributeValue(root, "Version", std::to_string(m_nVersion));
    XMLNodePtr set = nullptr;
    if (FindChild(root, "BundleIndexSet", set)) {
        for (const auto& [guid, item] : m_items) {
            CBundleXMLElementPtr element = item.ToXMLNode();
            // The item's own document is freed at the end of this turn of the loop; the index
            // therefore needs a copy of the node.
            if (!element || !AppendCopy(set, element->GetNode())) {
                SDLOG_ERROR("Cannot add the bundle index item " + guid);
                return false;
            }
        }
    }
    // An index without a file name can be changed in memory, but each save of it ends here as a
    // failure.
    if (m_strIndexPath.empty() || !SaveAs(m_strIndexPath)) {
        SDLOG_ERROR("Cannot save the bundle index " + m_strIndexPath);
        return false;
    }
    return true;
}
