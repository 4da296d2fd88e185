// The index of the bundle packages saved on this machine, BundleIndex.xml
// in the bundle manager's data folder: one item per bundle GUID with its
// running number ("BI-n"), title, matter number, client, date, package path
// and type, file count and size.
//
// CPubBundleIndex holds the items in memory, ordered by GUID text (byte
// order, case counts), and rewrites the whole file after every change (a
// new file beside the old one, renamed over it: a failed save leaves the old
// index as it was). Use: construct, SetFileName, ReadIndex, change, destroy;
// nothing is saved at destruction.
//
// Numbers read from the file are bounded (the ID's number to 0 through
// kMaxIndexItemNumber, counts and sizes to 32 bits); nothing read sizes an
// allocation. Threads: one index, one thread; no lock is taken on the file.
#pragma once

#include "bundle/bundlexmldoc.h"
#include "util/oledate.h"
#include "util/xmldoc.h"

#include <climits>
#include <cstdint>
#include <map>
#include <string>

// The highest item number; numbering stops there (a further item shares it)
// rather than running past the 32-bit range.
inline constexpr int32_t kMaxIndexItemNumber = INT32_MAX;
inline constexpr char kBundleIndexFileName[] = "BundleIndex.xml";

class CPubBundleIndexItem {
public:
    // Number -1 (none yet), dated now, everything else empty or 0.
    CPubBundleIndexItem();
    // Reads a BundleIndexItem element; a missing part reads as empty text
    // or 0, a missing DateTime as the zero date (valid).
    CPubBundleIndexItem(const XMLDoc& doc, XMLNodePtr element);
    CPubBundleIndexItem(const CPubBundleIndexItem&) = default;
    CPubBundleIndexItem& operator=(const CPubBundleIndexItem&) = default;

    std::string GetGuid() const { return strGuid; }
    std::string GetPath() const { return strPath; }

    // The BundleIndexItem element in a document of its own; none when the
    // item template cannot be built. An invalid date writes -1 in every
    // DateTime part.
    CBundleXMLElementPtr ToXMLNode() const;

    int32_t nNumber = -1;
    std::string strGuid;
    std::string strTitle;
    COleDateTime dtDate;
    int32_t nFileCount = 0;
    std::string strPathType;
    std::string strPath;  // the bundle package's stored path
    std::string strMatterNumber;
    std::string strClientName;
    std::string strClientReference;
    int32_t nSize = 0;
};

class CPubBundleIndex : public CPubBundleXMLDoc {
public:
    using ItemMap = std::map<std::string, CPubBundleIndexItem>;

    // The empty index from its template, no file name, version 2.
    CPubBundleIndex();
    // Empties the map; saves nothing.
    ~CPubBundleIndex() override;

    // The file that ReadIndex reads and every change rewrites.
    void SetFileName(const std::string& path) { m_strIndexPath = path; }
    const std::string& GetIndexFileName() const { return m_strIndexPath; }

    // Loads the file once and adds its items (the first of a GUID wins);
    // a missing or unreadable file adds none.
    void ReadIndex();
    // Adds the item or updates the one of its GUID (or replaces the one of
    // its path, case ignored), numbering a new or unnumbered item one above
    // the highest; saves. False only for an item without GUID (nothing is
    // written then); a failed save does not change the result.
    bool AddIndexItem(CPubBundleIndexItem& item);
    // Replaces the item of the same GUID; false when there is none.
    bool UpdateIndexItem(CPubBundleIndexItem& item);
    // Replaces the first item (GUID order) of the same path, case ignored;
    // false when there is none.
    [[nodiscard]] bool ReplaceIndexItemByPath(CPubBundleIndexItem& item);
    // Removes the item of the item's GUID; false when there is none.
    bool RemoveIndexItem(const CPubBundleIndexItem& item);
    bool FindItemByGuid(const std::string& guid, CPubBundleIndexItem& item) const;
    bool FindItemByPath(const std::string& path, CPubBundleIndexItem& item) const;
    // The highest number, numbers compared as unsigned; 0 when empty.
    int32_t GetMaxItemNumber() const;
    // Rebuilds the document from the items and saves it to the file name;
    // false when an item cannot be added or the save fails (the old file
    // is then intact and the error state says why).
    [[nodiscard]] bool SaveIndex();

    const ItemMap& GetItems() const { return m_items; }
    int32_t GetIndexVersion() const { return m_nVersion; }
    bool IsIndexLoaded() const { return m_bLoaded; }

private:
    // The number after the highest; never past the largest number.
    int32_t NextItemNumber() const;

    ItemMap m_items;
    int32_t m_nVersion = 2;
    bool m_bLoaded = false;
    std::string m_strIndexPath;
};

// The index document template: declaration, "%s" for the DOCTYPE, the
// empty publisher and the empty item set.
extern const char kBundleIndexTemplate[];
// The template of one item (below an empty publisher in BundleIndexSet).
extern const char kBundleIndexItemTemplate[];
