// Items described in the content wizards (libwizard.so, walked offscreen by
// the test host) and added to the open bundle by the program's content
// import: the fields typed and the files chosen arrive as bundle documents.
#include "bundle/pexfile.h"
#include "bundlebuild/contentimport.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/tests/ctlrfixture.h"
#include "image/tests/imagetestkit.h"
#include "testsupport/env.h"
#include "testsupport/loadfiles.h"
#include "testsupport/wizardhost.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class WizardImportTest : public ctlrtest::BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        ::mkdir(m_temp.c_str(), 0700);
        m_tmpdir.emplace("TMPDIR", m_temp);
    }
    void TearDown() override
    {
        cui::CPubDocController::DestroyInstance();
        m_tmpdir.reset();
        BundleFixture::TearDown();
    }

    // Each record imported; the packages' fields read back by title.
    std::map<std::string, CPexAuxData> ImportAll(std::vector<CDataImportData>& records)
    {
        for (CDataImportData& record : records) {
            int32_t newId = -1;
            EXPECT_TRUE(cui::CPubDocController::GetInstance()->Import(record, newId, m_errors, nullptr, false))
                << record.GetTitle() << ": " << ::testing::PrintToString(Messages());
        }
        std::map<std::string, CPexAuxData> stored;
        for (const auto& [guid, exhibit] : Bundle().GetExhibits()) {
            auto package = CPEXFileFactory::OpenPEXFile(ExhibitFile(guid));
            EXPECT_TRUE(package) << guid;
            if (!package)
                continue;
            CPexAuxData aux;
            EXPECT_TRUE(package->ReadAuxData(&aux, kPexGroupAll));
            aux.Pages.clear();
            stored[exhibit.strExhibitTitle] = aux;
            m_pageCounts[exhibit.strExhibitTitle] = package->GetPageCount();
        }
        return stored;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        m_errors.GetMessages(messages);
        return messages;
    }

    std::string m_temp = P("tmp");
    std::optional<qvtest::ScopedEnv> m_tmpdir;
    CMultiErrMgr m_errors;
    std::map<std::string, uint32_t> m_pageCounts;
    qvtest::WizardTestHost m_host;
};

TEST_F(WizardImportTest, DescribedDocumentAndPleadingBecomeBundleDocuments)
{
    imagetest::WriteBilevelTiff(P("p1.tif"), 40, 30, 1, 0);
    imagetest::WriteBilevelTiff(P("p2.tif"), 40, 30, 2, 0);
    imagetest::WriteBilevelTiff(P("motion.tif"), 40, 30, 1, 0);
    qvtest::WizardItemFields fields;
    fields.title = "Scanned letter";
    fields.type = "Letter";
    fields.author = "A. Writer";
    fields.recipient = "B. Reader";
    fields.batesStart = "ACME0001";
    fields.batesEnd = "ACME0003";
    fields.year = 2021;
    fields.month = 6;
    fields.day = 30;
    std::vector<CDataImportData> records = m_host.AddDocument({P("p1.tif"), P("p2.tif")}, fields);
    ASSERT_TRUE(m_host.finished);
    ASSERT_EQ(records.size(), 1u);

    qvtest::WizardItemFields pleading;
    pleading.title = "Motion to compel";
    pleading.type = "Motion";
    std::vector<CDataImportData> pleadings = m_host.AddPleading({P("motion.tif")}, pleading);
    ASSERT_EQ(pleadings.size(), 1u);
    EXPECT_TRUE(pleadings[0].GetBatesStart().empty());
    records.push_back(pleadings[0]);

    const auto stored = ImportAll(records);
    ASSERT_EQ(stored.size(), 2u);
    const CPexAuxData& letter = stored.at("Scanned letter");
    EXPECT_EQ(letter.Type, "Letter");
    EXPECT_EQ(letter.Author, "A. Writer");
    EXPECT_EQ(letter.Recipient, "B. Reader");
    EXPECT_EQ(letter.BatesStart, "ACME0001");
    EXPECT_EQ(letter.BatesEnd, "ACME0003");
    EXPECT_TRUE(letter.HasDateTime);
    EXPECT_EQ(m_pageCounts.at("Scanned letter"), 3u);
    EXPECT_EQ(stored.at("Motion to compel").Type, "Motion");
}

TEST_F(WizardImportTest, BatchWithTranscriptLinksAndResearch)
{
    imagetest::WriteBilevelTiff(P("Exhibit A.tif"), 40, 30, 1, 0);
    imagetest::WriteBilevelTiff(P("Exhibit B.tif"), 40, 30, 1, 0);
    imagetest::WriteBilevelTiff(P("Research.tif"), 40, 30, 1, 0);
    std::vector<CDataImportData> records =
        m_host.AddBatch({P("Exhibit A.tif"), P("Exhibit B.tif")}, {"Smith", "Jones"},
                        {"11111111-2222-3333-4444-555555555555", "66666666-7777-8888-9999-000000000000"}, {1});
    ASSERT_TRUE(m_host.finished);
    ASSERT_EQ(records.size(), 2u);
    for (const CDataImportData& record : records)
        EXPECT_EQ(record.GetTranscriptLinkIDs(),
                  std::vector<std::string>{"66666666-7777-8888-9999-000000000000"});

    qvtest::WizardItemFields research;
    research.title = "Case law survey";
    research.category = "Torts";
    std::vector<CDataImportData> items = m_host.AddResearch(P("Research.tif"), research);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetCategory(), "Torts");
    records.push_back(items[0]);

    const auto stored = ImportAll(records);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.count("Exhibit A.tif"), 1u);
    EXPECT_EQ(stored.count("Exhibit B.tif"), 1u);
    EXPECT_EQ(stored.count("Case law survey"), 1u);
}

// A load file of each document-per-row kind becomes one document per row.
TEST_F(WizardImportTest, LoadFileProductionBecomesDocuments)
{
    const std::vector<qvtest::LoadFileDocument> documents = qvtest::SampleDocuments();
    const std::string loadFile =
        qvtest::WriteProduction(P("production"), qvtest::LoadFileKindNamed("Concordance"), documents);
    ASSERT_FALSE(loadFile.empty());
    const std::string description = P("production/desc.xml");
    qvtest::WriteText(description, qvtest::LoadFileDescriptionXml(
                                       "[020]", "[254]", "", false,
                                       {{"Bates Start", false, ""},
                                        {"Bates End", false, ""},
                                        {"Title", false, ""},
                                        {"Author", false, ""},
                                        {"Date", true, ""},
                                        {"File Path and Name", false, "NotEmpty"}}));
    std::vector<std::string> errors;
    std::vector<CDataImportData> records = m_host.LoadFile(loadFile, description, errors);
    ASSERT_TRUE(m_host.finished);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    ASSERT_EQ(records.size(), documents.size());
    // The production's pages are stand-ins: real pages take their places.
    for (const CDataImportData& record : records) {
        for (const std::string& page : record.GetFileNames())
            imagetest::WriteBilevelTiff(page, 40, 30, 1, 0);
    }
    const auto stored = ImportAll(records);
    ASSERT_EQ(stored.size(), documents.size());
    for (const qvtest::LoadFileDocument& document : documents) {
        ASSERT_EQ(stored.count(document.title), 1u) << document.title;
        EXPECT_EQ(stored.at(document.title).BatesStart, document.batesStart);
    }
}

}  // namespace
