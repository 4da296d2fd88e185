// The aux data of a portable exhibit: its document properties, page entries
// with their package members, the OCR and PageML members, attachments,
// transcript links, issues and annotations. The exhibit's "auxdata.xml"
// (bundle/pexauxdoc.h) is written from it and read into it; the exhibit
// package (bundle/pexfile.h) fills it when it builds a package and hands out
// copies of the one it caches.
//
// Texts are Windows-1252 bytes. Dates are OLE dates with a status
// (util/oledate.h).
//
// Ownership: a CPexAuxData owns its page entries, attachments, links,
// annotations and issues. An annotation's IssueRefs point at issues of the
// aux data that holds the annotation; PageIndex points at its own page
// entries. Both are kept right by every operation here (copies re-point
// them at the copy's own records); code that edits the lists by hand keeps
// them right itself.
//
// Threads: an object belongs to one thread. Nothing throws but
// std::bad_alloc.
#pragma once

#include "bundle/bundle_export.h"
#include "util/oledate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Content kinds of an exhibit (CPexAuxData::DataType).
inline constexpr int32_t kPexDataTypeDocument = 1;
inline constexpr int32_t kPexDataTypePleading = 2;
inline constexpr int32_t kPexDataTypeResearch = 3;
inline constexpr int32_t kPexDataTypeOutline = 4;

// The most image pages one exhibit's page index holds. Page counts come
// from files; an index past this is not built (the document reader refuses
// such a page list).
inline constexpr uint32_t kPexMaxImagePages = 100000;

// One member of a package: its ID (a GUID text when the system makes it)
// and its name in the package.
class CPexAuxDataFile {
public:
    CPexAuxDataFile() = default;
    CPexAuxDataFile(std::string id, std::string fileName) : ID(std::move(id)), FileName(std::move(fileName)) {}
    CPexAuxDataFile(const CPexAuxDataFile&) = default;
    CPexAuxDataFile& operator=(const CPexAuxDataFile&) = default;
    virtual ~CPexAuxDataFile() = default;

    std::string ID;
    std::string FileName;
};

// One page entry: a package member holding one or more image pages (or the
// native document of a text exhibit).
class CPexAuxDataPage {
public:
    CPexAuxDataPage() = default;
    CPexAuxDataPage(const CPexAuxDataPage&) = default;
    CPexAuxDataPage& operator=(const CPexAuxDataPage&) = default;
    virtual ~CPexAuxDataPage() = default;

    uint32_t Number = 0xFFFFFFFFu;  // the system numbers entries from 1
    std::string Type;               // "PDF", "TIF", "JBIG2", "JPEG", "PNG", "IMAGE" or "TEXT"
    std::string Original;           // the file the member was made from
    CPexAuxDataFile File;           // the member
    uint32_t Pages = 1;             // image pages in the member
    uint32_t NativeDPI = 0;
};

// A position in a transcript.
class CPexAuxDataTxLinkPoint {
public:
    CPexAuxDataTxLinkPoint() = default;
    CPexAuxDataTxLinkPoint(const CPexAuxDataTxLinkPoint&) = default;
    CPexAuxDataTxLinkPoint& operator=(const CPexAuxDataTxLinkPoint&) = default;
    virtual ~CPexAuxDataTxLinkPoint() = default;

    uint16_t Page = 0;
    uint8_t Line = 1;
    uint8_t Pos = 0;
};

// A link from the exhibit to a transcript passage.
class CPexAuxDataTxLink {
public:
    CPexAuxDataTxLink() = default;
    CPexAuxDataTxLink(const CPexAuxDataTxLink&) = default;
    CPexAuxDataTxLink& operator=(const CPexAuxDataTxLink&) = default;
    virtual ~CPexAuxDataTxLink() = default;

    std::string ID;
    std::string Title;
    std::string Text;
    std::string Action;
    CPexAuxDataTxLinkPoint StartPoint;
    CPexAuxDataTxLinkPoint EndPoint;
};

class CPexAuxDataIssue {
public:
    CPexAuxDataIssue() = default;
    CPexAuxDataIssue(const CPexAuxDataIssue&) = default;
    CPexAuxDataIssue& operator=(const CPexAuxDataIssue&) = default;
    virtual ~CPexAuxDataIssue() = default;

    uint32_t Number = 0;
    std::string Color;
    std::string Text;
};

// A marked rectangle on one page. Copying an annotation on its own copies
// its issue references as they stand (they keep pointing at the same
// issues); CPexAuxData's copy re-points them.
class CPexAuxDataAnnotation {
public:
    CPexAuxDataAnnotation() = default;
    CPexAuxDataAnnotation(const CPexAuxDataAnnotation&) = default;
    CPexAuxDataAnnotation& operator=(const CPexAuxDataAnnotation&) = default;
    virtual ~CPexAuxDataAnnotation() = default;

    uint32_t Page = 0xFFFFFFFFu;  // index of the page, from 0
    uint32_t X1 = 0xFFFFFFFFu;
    uint32_t Y1 = 0xFFFFFFFFu;
    uint32_t X2 = 0xFFFFFFFFu;
    uint32_t Y2 = 0xFFFFFFFFu;  // unset like the other corners
    bool HasDateTime = false;
    COleDateTime DateTime;  // 0, valid
    std::vector<CPexAuxDataIssue*> IssueRefs;  // issues of the owning aux data, not owned
    bool FollowUp = false;
    uint16_t Importance = 0;
    uint16_t Weight = 0;
    std::string Comment;
    std::string Locator;
};

// Made and destroyed by a host of the case library too (BUNDLE_EXPORT),
// which reads a package's aux data into one.
class BUNDLE_EXPORT CPexAuxData {
public:
    // Every field at its default.
    CPexAuxData();
    // A deep copy: new records, issue references and the page index
    // pointing at the copy's own records.
    CPexAuxData(const CPexAuxData& other);
    CPexAuxData& operator=(const CPexAuxData& other);
    virtual ~CPexAuxData();

    // Scalar fields back to their defaults (flags, the three dates 0 and
    // invalid, DataType 1, IsImage true, AuxDataVersion, HSQuillmarkId and
    // TotalPages 0); the five lists and the page index emptied, their
    // records destroyed. The texts and the embedded member records keep
    // their values.
    void Reset();

    // Copies only GUID, Name, Description, ExhibitPrefix, BatesStart,
    // BatesEnd, Type, Author, Recipient, ExhibitNumber, HasDateTime,
    // DateTime, AuxDataVersion, DataType and IsImage.
    void CopyProperties(const CPexAuxData& source);

    // With a file: HasOcr set and its ID and name copied. None: ClearOcrFile.
    void SetOcrFile(const CPexAuxDataFile* file);
    // HasOcr cleared; the record keeps its texts.
    void ClearOcrFile();
    void SetPageMLFile(const CPexAuxDataFile* file);
    void ClearPageMLFile();

    // A valid date sets the flag and is stored with its status; none or an
    // invalid date clears the flag and marks the stored date invalid.
    void SetDateTime(const COleDateTime* date);
    void SetHSRequestDate(const COleDateTime* date);
    void SetHSQuillmarkUpdateDate(const COleDateTime* date);

    // Rebuilds PageIndex and TotalPages from the page entries: each entry's
    // pages get the indexes that continue the count from 0 over the entries
    // before it. Indexes from kPexMaxImagePages on are left out.
    void RebuildPageIndex();
    // The entry holding image page index (from 0), or none.
    CPexAuxDataPage* FindPageOfIndex(uint32_t index) const;

    std::string GUID;
    std::string Name;
    std::string Description;
    std::string ExhibitPrefix;
    std::string BatesStart;
    std::string BatesEnd;
    std::string Type;
    std::string Author;
    std::string Recipient;
    std::string ExhibitNumber;
    bool HasDateTime = false;
    COleDateTime DateTime;
    std::string Comments;
    std::string Category;
    bool IsHarlScope = false;
    std::string HSResearchEvent;
    std::string HSDatabase;
    bool HasHSRequestDate = false;
    COleDateTime HSRequestDate;
    std::string HSResultType;
    std::string HSXMLVersion;
    std::string HSMatterNumber;
    std::string HSCopyWithReferenceTitle;
    std::string HSCopyWithReferenceData;
    uint32_t HSQuillmarkId = 0;
    std::string HSQuillmarkUpdateString;
    std::string HSPersistentURL;
    std::string HSQuillmarkURL;
    bool HasHSQuillmarkUpdateDate = false;
    COleDateTime HSQuillmarkUpdateDate;
    uint32_t AuxDataVersion = 0;
    std::vector<std::unique_ptr<CPexAuxDataPage>> Pages;
    uint32_t TotalPages = 0;
    std::map<uint32_t, CPexAuxDataPage*> PageIndex;
    bool HasOcr = false;
    CPexAuxDataFile OcrFile;
    bool HasPageML = false;
    CPexAuxDataFile PageMLFile;
    std::vector<std::unique_ptr<CPexAuxDataFile>> Attachments;
    std::vector<std::unique_ptr<CPexAuxDataTxLink>> Links;
    std::vector<std::unique_ptr<CPexAuxDataAnnotation>> Annotations;
    std::vector<std::unique_ptr<CPexAuxDataIssue>> Issues;
    int32_t DataType = kPexDataTypeDocument;
    bool IsImage = true;

private:
    void CopyFrom(const CPexAuxData& source);
};

// A new GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX": 36 upper-case
// characters, no braces.
void MakeGuidText(std::string& text);
