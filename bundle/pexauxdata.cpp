#include "bundle/pexauxdata.h"

#include "util/guid.h"

#include <algorithm>
#include <tuple>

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

// One field of the aux data's own (not a list, a record of a list or the
// page index); property marks the document properties CopyProperties takes.
template <typename T>
struct Field {
    T CPexAuxData::*member;
    bool property;
};
template <typename T>
Field(T CPexAuxData::*, bool) -> Field<T>;

constexpr bool kProperty = true;
constexpr bool kOther = false;

// The fields the copies take, in the order the class declares them. The
// lists, the page index and TotalPages are not fields here: the copy
// rebuilds them (see CopyFrom).
constexpr auto kFields = std::make_tuple(
    Field{&CPexAuxData::GUID, kProperty},
    Field{&CPexAuxData::Name, kProperty},
    Field{&CPexAuxData::Description, kProperty},
    Field{&CPexAuxData::ExhibitPrefix, kProperty},
    Field{&CPexAuxData::BatesStart, kProperty},
    Field{&CPexAuxData::BatesEnd, kProperty},
    Field{&CPexAuxData::Type, kProperty},
    Field{&CPexAuxData::Author, kProperty},
    Field{&CPexAuxData::Recipient, kProperty},
    Field{&CPexAuxData::ExhibitNumber, kProperty},
    Field{&CPexAuxData::HasDateTime, kProperty},
    Field{&CPexAuxData::DateTime, kProperty},
    Field{&CPexAuxData::Comments, kOther},
    Field{&CPexAuxData::Category, kOther},
    Field{&CPexAuxData::IsHarlScope, kOther},
    Field{&CPexAuxData::HSResearchEvent, kOther},
    Field{&CPexAuxData::HSDatabase, kOther},
    Field{&CPexAuxData::HasHSRequestDate, kOther},
    Field{&CPexAuxData::HSRequestDate, kOther},
    Field{&CPexAuxData::HSResultType, kOther},
    Field{&CPexAuxData::HSXMLVersion, kOther},
    Field{&CPexAuxData::HSMatterNumber, kOther},
    Field{&CPexAuxData::HSCopyWithReferenceTitle, kOther},
    Field{&CPexAuxData::HSCopyWithReferenceData, kOther},
    Field{&CPexAuxData::HSQuillmarkId, kOther},
    Field{&CPexAuxData::HSQuillmarkUpdateString, kOther},
    Field{&CPexAuxData::HSPersistentURL, kOther},
    Field{&CPexAuxData::HSQuillmarkURL, kOther},
    Field{&CPexAuxData::HasHSQuillmarkUpdateDate, kOther},
    Field{&CPexAuxData::HSQuillmarkUpdateDate, kOther},
    Field{&CPexAuxData::AuxDataVersion, kProperty},
    Field{&CPexAuxData::HasOcr, kOther},
    Field{&CPexAuxData::OcrFile, kOther},
    Field{&CPexAuxData::HasPageML, kOther},
    Field{&CPexAuxData::PageMLFile, kOther},
    Field{&CPexAuxData::DataType, kProperty},
    Field{&CPexAuxData::IsImage, kProperty});

// Assigns every field of the table (only the properties when
// propertiesOnly) from source to target.
void CopyFields(CPexAuxData& target, const CPexAuxData& source, bool propertiesOnly)
{
    auto copy = [&](const auto& field) {
        if (field.property || !propertiesOnly)
            target.*field.member = source.*field.member;
    };
    std::apply([&](const auto&... field) { (copy(field), ...); }, kFields);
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

    CopyFields(*this, source, false);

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
    CopyFields(*this, source, true);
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
