// The exhibit aux data model: defaults, date setters, deep copies with their
// page index and issue references, property copies and GUID texts.
#include "bundle/pexauxdata.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::unique_ptr<CPexAuxDataPage> MakePage(uint32_t number, uint32_t pages)
{
    auto page = std::make_unique<CPexAuxDataPage>();
    page->Number = number;
    page->Pages = pages;
    page->Type = "TIF";
    page->File = CPexAuxDataFile("ID" + std::to_string(number), "p" + std::to_string(number) + ".tif");
    return page;
}

// An aux data with two page entries (3 and 5 pages), two issues and an
// annotation on the second issue.
std::unique_ptr<CPexAuxData> MakeFilled()
{
    auto aux = std::make_unique<CPexAuxData>();
    aux->GUID = "0A1B2C3D-0000-1111-2222-333344445555";
    aux->Name = "Letter";
    aux->Comments = "remarks";
    aux->Pages.push_back(MakePage(1, 3));
    aux->Pages.push_back(MakePage(2, 5));
    aux->RebuildPageIndex();
    for (uint32_t n : {4u, 9u}) {
        auto issue = std::make_unique<CPexAuxDataIssue>();
        issue->Number = n;
        issue->Color = "Red";
        aux->Issues.push_back(std::move(issue));
    }
    auto annotation = std::make_unique<CPexAuxDataAnnotation>();
    annotation->Page = 6;
    annotation->Comment = "see here";
    annotation->IssueRefs.push_back(aux->Issues[1].get());
    aux->Annotations.push_back(std::move(annotation));
    auto link = std::make_unique<CPexAuxDataTxLink>();
    link->ID = "L1";
    aux->Links.push_back(std::move(link));
    aux->Attachments.push_back(std::make_unique<CPexAuxDataFile>("A1", "notes.txt"));
    return aux;
}

// One field of the model's own: a value unlike its default, whether
// CopyProperties takes it, and how two models' values compare.
struct FieldRow {
    const char* name;
    bool property;
    std::function<void(CPexAuxData&)> set;
    std::function<bool(const CPexAuxData&, const CPexAuxData&)> same;
};

bool SameValue(const CPexAuxDataFile& a, const CPexAuxDataFile& b) { return a.ID == b.ID && a.FileName == b.FileName; }
template <typename T>
bool SameValue(const T& a, const T& b)
{
    return a == b;
}

template <typename T>
FieldRow Row(const char* name, bool property, T CPexAuxData::*member, T value)
{
    return {name, property, [member, value](CPexAuxData& aux) { aux.*member = value; },
            [member](const CPexAuxData& a, const CPexAuxData& b) { return SameValue(a.*member, b.*member); }};
}

// Written out here, apart from the model's own table, so that a field the
// table leaves out (or marks wrongly) shows up.
std::vector<FieldRow> EveryField()
{
    const COleDateTime date(2004, 5, 6, 7, 8, 9);
    const bool P = true;
    const bool O = false;
    return {
        Row("GUID", P, &CPexAuxData::GUID, std::string("G")),
        Row("Name", P, &CPexAuxData::Name, std::string("N")),
        Row("Description", P, &CPexAuxData::Description, std::string("D")),
        Row("ExhibitPrefix", P, &CPexAuxData::ExhibitPrefix, std::string("EP")),
        Row("BatesStart", P, &CPexAuxData::BatesStart, std::string("B1")),
        Row("BatesEnd", P, &CPexAuxData::BatesEnd, std::string("B9")),
        Row("Type", P, &CPexAuxData::Type, std::string("T")),
        Row("Author", P, &CPexAuxData::Author, std::string("A")),
        Row("Recipient", P, &CPexAuxData::Recipient, std::string("R")),
        Row("ExhibitNumber", P, &CPexAuxData::ExhibitNumber, std::string("7")),
        Row("HasDateTime", P, &CPexAuxData::HasDateTime, true),
        Row("DateTime", P, &CPexAuxData::DateTime, date),
        Row("Comments", O, &CPexAuxData::Comments, std::string("C")),
        Row("Category", O, &CPexAuxData::Category, std::string("Cat")),
        Row("IsHarlScope", O, &CPexAuxData::IsHarlScope, true),
        Row("HSResearchEvent", O, &CPexAuxData::HSResearchEvent, std::string("ev")),
        Row("HSDatabase", O, &CPexAuxData::HSDatabase, std::string("db")),
        Row("HasHSRequestDate", O, &CPexAuxData::HasHSRequestDate, true),
        Row("HSRequestDate", O, &CPexAuxData::HSRequestDate, date),
        Row("HSResultType", O, &CPexAuxData::HSResultType, std::string("rt")),
        Row("HSXMLVersion", O, &CPexAuxData::HSXMLVersion, std::string("1.0")),
        Row("HSMatterNumber", O, &CPexAuxData::HSMatterNumber, std::string("M1")),
        Row("HSCopyWithReferenceTitle", O, &CPexAuxData::HSCopyWithReferenceTitle, std::string("rt")),
        Row("HSCopyWithReferenceData", O, &CPexAuxData::HSCopyWithReferenceData, std::string("rd")),
        Row("HSQuillmarkId", O, &CPexAuxData::HSQuillmarkId, 42u),
        Row("HSQuillmarkUpdateString", O, &CPexAuxData::HSQuillmarkUpdateString, std::string("up")),
        Row("HSPersistentURL", O, &CPexAuxData::HSPersistentURL, std::string("https://a")),
        Row("HSQuillmarkURL", O, &CPexAuxData::HSQuillmarkURL, std::string("https://b")),
        Row("HasHSQuillmarkUpdateDate", O, &CPexAuxData::HasHSQuillmarkUpdateDate, true),
        Row("HSQuillmarkUpdateDate", O, &CPexAuxData::HSQuillmarkUpdateDate, date),
        Row("AuxDataVersion", P, &CPexAuxData::AuxDataVersion, 3u),
        Row("HasOcr", O, &CPexAuxData::HasOcr, true),
        Row("OcrFile", O, &CPexAuxData::OcrFile, CPexAuxDataFile("O1", "ocr.xml")),
        Row("HasPageML", O, &CPexAuxData::HasPageML, true),
        Row("PageMLFile", O, &CPexAuxData::PageMLFile, CPexAuxDataFile("P1", "page.xml")),
        Row("DataType", P, &CPexAuxData::DataType, kPexDataTypeOutline),
        Row("IsImage", P, &CPexAuxData::IsImage, false),
    };
}

}  // namespace

// A new model and new records carry the documented defaults.
TEST(PexAuxData, Defaults)
{
    const CPexAuxData aux;
    EXPECT_FALSE(aux.HasPageML);
    EXPECT_FALSE(aux.HasOcr);
    EXPECT_EQ(aux.HSQuillmarkId, 0u);
    EXPECT_EQ(aux.DataType, kPexDataTypeDocument);
    EXPECT_TRUE(aux.IsImage);
    EXPECT_EQ(aux.DateTime.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(aux.HSRequestDate.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(aux.HSQuillmarkUpdateDate.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(aux.TotalPages, 0u);

    const CPexAuxDataPage page;
    EXPECT_EQ(page.Number, 0xFFFFFFFFu);
    EXPECT_EQ(page.Pages, 1u);
    const CPexAuxDataTxLinkPoint point;
    EXPECT_EQ(point.Page, 0);
    EXPECT_EQ(point.Line, 1);
    EXPECT_EQ(point.Pos, 0);
    const CPexAuxDataAnnotation annotation;
    EXPECT_EQ(annotation.Page, 0xFFFFFFFFu);
    EXPECT_EQ(annotation.Y2, 0xFFFFFFFFu);
    EXPECT_EQ(annotation.DateTime.GetStatus(), COleDateTime::valid);
}

// The three date setters keep only valid dates, and none clears.
TEST(PexAuxData, DateSetters)
{
    CPexAuxData aux;
    COleDateTime invalid(2021, 2, 30, 0, 0, 0);
    ASSERT_EQ(invalid.GetStatus(), COleDateTime::invalid);
    aux.SetDateTime(&invalid);
    EXPECT_FALSE(aux.HasDateTime);

    const COleDateTime valid(2021, 3, 4, 5, 6, 7);
    aux.SetDateTime(&valid);
    EXPECT_TRUE(aux.HasDateTime);
    EXPECT_EQ(aux.DateTime, valid);
    aux.SetDateTime(nullptr);
    EXPECT_FALSE(aux.HasDateTime);
    EXPECT_EQ(aux.DateTime.GetStatus(), COleDateTime::invalid);

    aux.SetHSRequestDate(&valid);
    aux.SetHSQuillmarkUpdateDate(&invalid);
    EXPECT_TRUE(aux.HasHSRequestDate);
    EXPECT_FALSE(aux.HasHSQuillmarkUpdateDate);
}

// The member setters: a file sets the flag and copies; none clears the flag
// and keeps the texts.
TEST(PexAuxData, MemberSetters)
{
    CPexAuxData aux;
    const CPexAuxDataFile ocr("OID", "OCR.xml");
    aux.SetOcrFile(&ocr);
    EXPECT_TRUE(aux.HasOcr);
    EXPECT_EQ(aux.OcrFile.FileName, "OCR.xml");
    aux.SetOcrFile(nullptr);
    EXPECT_FALSE(aux.HasOcr);
    EXPECT_EQ(aux.OcrFile.ID, "OID");
    aux.SetPageMLFile(&ocr);
    EXPECT_TRUE(aux.HasPageML);
    aux.ClearPageMLFile();
    EXPECT_FALSE(aux.HasPageML);
}

// A copy has its own records: page indexes 0-2 on the first entry and 3-7
// on the second, issue references on its own issues, and all of it
// survives the source.
TEST(PexAuxData, CopyIsDeepAndReindexed)
{
    auto source = MakeFilled();
    CPexAuxData copy(*source);
    CPexAuxData assigned;
    assigned.Pages.push_back(MakePage(9, 1));  // replaced by the assignment
    assigned = *source;
    source.reset();

    for (const CPexAuxData* aux : {&copy, &assigned}) {
        EXPECT_EQ(aux->TotalPages, 8u);
        ASSERT_EQ(aux->Pages.size(), 2u);
        ASSERT_EQ(aux->PageIndex.size(), 8u);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(aux->FindPageOfIndex(i), aux->Pages[i < 3 ? 0 : 1].get()) << i;
        EXPECT_EQ(aux->Name, "Letter");
        ASSERT_EQ(aux->Issues.size(), 2u);
        ASSERT_EQ(aux->Annotations.size(), 1u);
        ASSERT_EQ(aux->Annotations[0]->IssueRefs.size(), 1u);
        EXPECT_EQ(aux->Annotations[0]->IssueRefs[0], aux->Issues[1].get());
        EXPECT_EQ(aux->Annotations[0]->IssueRefs[0]->Number, 9u);
        EXPECT_EQ(aux->Annotations[0]->Comment, "see here");
        ASSERT_EQ(aux->Links.size(), 1u);
        ASSERT_EQ(aux->Attachments.size(), 1u);
        EXPECT_EQ(aux->Attachments[0]->FileName, "notes.txt");
    }
}

// Assigning a model to itself keeps its records (copying starts by
// destroying the target's records).
TEST(PexAuxData, SelfAssignmentKeepsRecords)
{
    auto aux = MakeFilled();
    CPexAuxData& same = *aux;
    *aux = same;
    EXPECT_EQ(aux->Pages.size(), 2u);
    EXPECT_EQ(aux->PageIndex.size(), 8u);
    ASSERT_EQ(aux->Annotations.size(), 1u);
    EXPECT_EQ(aux->Annotations[0]->IssueRefs[0], aux->Issues[1].get());
}

// An issue reference to an issue the source does not hold has nothing to
// point at in the copy and is dropped, not copied as a dangling pointer.
TEST(PexAuxData, CopyDropsForeignIssueReference)
{
    auto source = MakeFilled();
    CPexAuxDataIssue foreign;
    source->Annotations[0]->IssueRefs.push_back(&foreign);
    const CPexAuxData copy(*source);
    ASSERT_EQ(copy.Annotations[0]->IssueRefs.size(), 1u);
    EXPECT_EQ(copy.Annotations[0]->IssueRefs[0], copy.Issues[1].get());
}

// Only the document properties move; comments, category, research fields,
// pages and lists stay.
TEST(PexAuxData, CopyPropertiesLeavesTheRest)
{
    auto source = MakeFilled();
    source->Category = "from source";
    source->DataType = kPexDataTypePleading;
    source->IsImage = false;
    source->AuxDataVersion = 7;
    CPexAuxData target;
    target.Comments = "mine";
    target.Category = "mine too";
    target.HSDatabase = "db";
    target.Pages.push_back(MakePage(1, 1));
    target.CopyProperties(*source);
    EXPECT_EQ(target.GUID, source->GUID);
    EXPECT_EQ(target.Name, "Letter");
    EXPECT_EQ(target.DataType, kPexDataTypePleading);
    EXPECT_FALSE(target.IsImage);
    EXPECT_EQ(target.AuxDataVersion, 7u);
    EXPECT_EQ(target.Comments, "mine");
    EXPECT_EQ(target.Category, "mine too");
    EXPECT_EQ(target.HSDatabase, "db");
    EXPECT_EQ(target.Pages.size(), 1u);
    EXPECT_TRUE(target.Issues.empty());
}

// Each field set alone on a source: the copy, the assignment and a
// CopyProperties target hold it afterwards (CopyProperties only for the
// document properties).
TEST(PexAuxData, EveryFieldThroughBothCopies)
{
    for (const FieldRow& row : EveryField()) {
        SCOPED_TRACE(row.name);
        CPexAuxData source;
        row.set(source);
        ASSERT_FALSE(row.same(source, CPexAuxData())) << "the row's value is the default";

        const CPexAuxData copy(source);
        EXPECT_TRUE(row.same(copy, source)) << "copy";
        CPexAuxData assigned;
        assigned = source;
        EXPECT_TRUE(row.same(assigned, source)) << "assignment";
        CPexAuxData target;
        target.CopyProperties(source);
        EXPECT_EQ(row.same(target, source), row.property) << "CopyProperties";
    }
}

// Reset on a filled model destroys its records (none left behind to leak
// or to dangle from the index) and restores the scalar defaults.
TEST(PexAuxData, ResetEmptiesAFilledModel)
{
    auto aux = MakeFilled();
    aux->DataType = kPexDataTypeOutline;
    aux->HasOcr = true;
    aux->Reset();
    EXPECT_TRUE(aux->Pages.empty());
    EXPECT_TRUE(aux->PageIndex.empty());
    EXPECT_TRUE(aux->Issues.empty());
    EXPECT_TRUE(aux->Annotations.empty());
    EXPECT_TRUE(aux->Links.empty());
    EXPECT_TRUE(aux->Attachments.empty());
    EXPECT_EQ(aux->TotalPages, 0u);
    EXPECT_EQ(aux->DataType, kPexDataTypeDocument);
    EXPECT_FALSE(aux->HasOcr);
}

// A page entry that claims four billion pages does not make the copy build
// an index of four billion entries.
TEST(PexAuxData, PageIndexIsBounded)
{
    CPexAuxData aux;
    aux.Pages.push_back(MakePage(1, 2));
    aux.Pages.push_back(MakePage(2, 0xFFFFFFFFu));
    aux.Pages.push_back(MakePage(3, 1));
    aux.RebuildPageIndex();
    EXPECT_EQ(aux.PageIndex.size(), kPexMaxImagePages);
    EXPECT_EQ(aux.FindPageOfIndex(1), aux.Pages[0].get());
    EXPECT_EQ(aux.FindPageOfIndex(2), aux.Pages[1].get());
    EXPECT_EQ(aux.FindPageOfIndex(kPexMaxImagePages), nullptr);
}

TEST(PexAuxData, GuidText)
{
    std::string a, b;
    MakeGuidText(a);
    MakeGuidText(b);
    ASSERT_EQ(a.size(), 36u) << a;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-') << a;
        else
            EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
    EXPECT_NE(a, b);
}
