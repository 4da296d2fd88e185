#include "bundle/pexauxdata.h"

#include "util/guid.h"

#include <algorithm>

namespace {

COleDateTime InvalidDate()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

// Stores a valid date and sets its flag; anything else clears the flag and
// leaves the stored date marked invalid.
void SetFlaggedDate(const COleDateTime* date, bool& flag, COleDateTime& stored)
{
    if (date && date->GetStatus() == COleDateTime::valid) {
        stored = *date;
        flag = true;
    } else {
        stored.SetStatus(COleDateTime::invalid);
        flag = false;
    }
}

// Copies a file's ID and name and sets its flag; no file clears the flag
// and keeps what was stored.
void SetFlaggedFile(const CPexAuxDataFile* file, bool& flag, CPexAuxDataFile& stored)
{
    flag = file != nullptr;
    if (file) {
        stored.ID = file->ID;
        stored.FileName = file->FileName;
    }
}

}  // namespace

CPexAuxData::CPexAuxData()
{
    Reset();
}

CPexAuxData::CPexAuxData(const CPexAuxData& other)
{
    Reset();
    CopyFrom(other);
}

CPexAuxData& CPexAuxData::operator=(const CPexAuxData& other)
{
    // Copying starts by destroying the target's records: on itself that
    // would lose everything.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CPexAuxData::~CPexAuxData() = default;

void CPexAuxData::Reset()
{
    HasDateTime = false;
    DateTime = InvalidDate();
    IsHarlScope = false;
    HasHSRequestDate = false;
    HSRequestDate = InvalidDate();
    HSQuillmarkId = 0;
    HasHSQuillmarkUpdateDate = false;
    HSQuillmarkUpdateDate = InvalidDate();
    AuxDataVersion = 0;
    TotalPages = 0;
    HasOcr = false;
    HasPageML = false;
    DataType = kPexDataTypeDocument;
    IsImage = true;
    // The index and the annotations' references point into these lists, so
    // they go first and together.
    PageIndex.clear();
    Annotations.clear();
    Issues.clear();
    Pages.clear();
    Attachments.clear();
    Links.clear();
}

void CPexAuxData::CopyFrom(const CPexAuxData& source)
{
    PageIndex.clear();
    Annotations.clear();
    Issues.clear();
    Pages.clear();
    Attachments.clear();
    Links.clear();

    GUID = source.GUID;
    Name = source.Name;
    Description = source.Description;
    ExhibitPrefix = source.ExhibitPrefix;
    BatesStart = source.BatesStart;
    BatesEnd = source.BatesEnd;
    Type = source.Type;
    Author = source.Author;
    Recipient = source.Recipient;
    ExhibitNumber = source.ExhibitNumber;
    HasDateTime = source.HasDateTime;
    DateTime = source.DateTime;
    Comments = source.Comments;
    Category = source.Category;
    IsHarlScope = source.IsHarlScope;
    HSResearchEvent = source.HSResearchEvent;
    HSDatabase = source.HSDatabase;
    HasHSRequestDate = source.HasHSRequestDate;
    HSRequestDate = source.HSRequestDate;
    HSResultType = source.HSResultType;
    HSXMLVersion = source.HSXMLVersion;
    HSMatterNumber = source.HSMatterNumber;
    HSCopyWithReferenceTitle = source.HSCopyWithReferenceTitle;
    HSCopyWithReferenceData = source.HSCopyWithReferenceData;
    HSQuillmarkId = source.HSQuillmarkId;
    HSQuillmarkUpdateString = source.HSQuillmarkUpdateString;
    HSPersistentURL = source.HSPersistentURL;
    HSQuillmarkURL = source.HSQuillmarkURL;
    HasHSQuillmarkUpdateDate = source.HasHSQuillmarkUpdateDate;
    HSQuillmarkUpdateDate = source.HSQuillmarkUpdateDate;
    AuxDataVersion = source.AuxDataVersion;
    HasOcr = source.HasOcr;
    OcrFile = source.OcrFile;
    HasPageML = source.HasPageML;
    PageMLFile = source.PageMLFile;
    DataType = source.DataType;
    IsImage = source.IsImage;

    Pages.reserve(source.Pages.size());
    for (const auto& page : source.Pages)
        Pages.push_back(std::make_unique<CPexAuxDataPage>(*page));
    RebuildPageIndex();
    // The source's total is kept as it was read, even where it disagrees
    // with the sum of its entries.
    TotalPages = source.TotalPages;

    Attachments.reserve(source.Attachments.size());
    for (const auto& file : source.Attachments)
        Attachments.push_back(std::make_unique<CPexAuxDataFile>(*file));
    Links.reserve(source.Links.size());
    for (const auto& link : source.Links)
        Links.push_back(std::make_unique<CPexAuxDataTxLink>(*link));
    Issues.reserve(source.Issues.size());
    for (const auto& issue : source.Issues)
        Issues.push_back(std::make_unique<CPexAuxDataIssue>(*issue));
    Annotations.reserve(source.Annotations.size());
    for (const auto& annotation : source.Annotations) {
        auto copy = std::make_unique<CPexAuxDataAnnotation>(*annotation);
        // Re-point each reference at our issue in the same list position;
        // a reference to an issue the source does not hold has no
        // counterpart here and is dropped.
        copy->IssueRefs.clear();
        copy->IssueRefs.reserve(annotation->IssueRefs.size());
        for (const CPexAuxDataIssue* ref : annotation->IssueRefs) {
            const auto at = std::find_if(source.Issues.begin(), source.Issues.end(),
                                         [ref](const auto& issue) { return issue.get() == ref; });
            if (at != source.Issues.end())
                copy->IssueRefs.push_back(Issues[static_cast<size_t>(at - source.Issues.begin())].get());
        }
        Annotations.push_back(std::move(copy));
    }
}

void CPexAuxData::CopyProperties(const CPexAuxData& source)
{
    if (this == &source)
        return;
    GUID = source.GUID;
    Name = source.Name;
    Description = source.Description;
    ExhibitPrefix = source.ExhibitPrefix;
    BatesStart = source.BatesStart;
    BatesEnd = source.BatesEnd;
    Type = source.Type;
    Author = source.Author;
    Recipient = source.Recipient;
    ExhibitNumber = source.ExhibitNumber;
    HasDateTime = source.HasDateTime;
    DateTime = source.DateTime;
    AuxDataVersion = source.AuxDataVersion;
    DataType = source.DataType;
    IsImage = source.IsImage;
}

void CPexAuxData::SetOcrFile(const CPexAuxDataFile* file)
{
    SetFlaggedFile(file, HasOcr, OcrFile);
}

void CPexAuxData::ClearOcrFile()
{
    HasOcr = false;
}

void CPexAuxData::SetPageMLFile(const CPexAuxDataFile* file)
{
    SetFlaggedFile(file, HasPageML, PageMLFile);
}

void CPexAuxData::ClearPageMLFile()
{
    HasPageML = false;
}

void CPexAuxData::SetDateTime(const COleDateTime* date)
{
    SetFlaggedDate(date, HasDateTime, DateTime);
}

void CPexAuxData::SetHSRequestDate(const COleDateTime* date)
{
    SetFlaggedDate(date, HasHSRequestDate, HSRequestDate);
}

void CPexAuxData::SetHSQuillmarkUpdateDate(const COleDateTime* date)
{
    SetFlaggedDate(date, HasHSQuillmarkUpdateDate, HSQuillmarkUpdateDate);
}

void CPexAuxData::RebuildPageIndex()
{
    PageIndex.clear();
    uint32_t total = 0;
    for (const auto& page : Pages) {
        for (uint32_t j = 0; j < page->Pages && total + j < kPexMaxImagePages; ++j)
            PageIndex.emplace(total + j, page.get());
        total = page->Pages > kPexMaxImagePages - std::min(total, kPexMaxImagePages)
                    ? kPexMaxImagePages
                    : total + page->Pages;
    }
    TotalPages = total;
}

CPexAuxDataPage* CPexAuxData::FindPageOfIndex(uint32_t index) const
{
    const auto at = PageIndex.find(index);
    return at == PageIndex.end() ? nullptr : at->second;
}

void MakeGuidText(std::string& text)
{
    FormatGuid(CreateGuid(), text);
}
