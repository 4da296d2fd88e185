// The transcript controller against a real open bundle: each operation
// sends its events in order with the record and id, the bundle manager
// carries them out, and a change the bundle cannot store answers false
// with the bundle as it was.
#include "bundlebuild/tests/ctlrfixture.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/txctlr.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

namespace {

using ctlrtest::BundleFixture;
using ctlrtest::Recorder;

constexpr char kGuidA[] = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr char kGuidB[] = "0a1b2c3d-0000-4000-8000-00000000000b";

CPubBundleTranscript Transcript(const std::string& guid, const std::string& name)
{
    CPubBundleTranscript record;
    record.strGuid = guid;
    record.strName = name;
    record.strType = "court transcript";
    record.date = COleDateTime(2020, 3, 4, 0, 0, 0);
    record.strPath = ".\\Transcripts\\" + guid + ".ptx";
    record.strPathType = "RELATIVE";
    record.nPID = 0;
    return record;
}

class TxCtlrTest : public BundleFixture {
protected:
    void TearDown() override
    {
        cui::CTxCtlr::DestroyInstance();
        BundleFixture::TearDown();
    }
    cui::CTxCtlr& Ctlr()
    {
        cui::CTxCtlr* ctlr = cui::CTxCtlr::GetInstance();
        EXPECT_NE(ctlr, nullptr);
        return *ctlr;
    }
};

TEST_F(TxCtlrTest, RegistersAsSenderOfItsEvents)
{
    CEventBus* bus = CEventBus::Instance();
    cui::CTxCtlr* ctlr = &Ctlr();
    for (int32_t code : {28, 11, 9, 13})
        EXPECT_EQ(bus->FindProducer(CDrxEvent::MakeKey(25400, code)), ctlr) << code;
    EXPECT_EQ(bus->FindProducer(CDrxEvent::MakeKey(25400, 18)), nullptr) << "18 is sent unregistered";
    cui::CTxCtlr::DestroyInstance();
    EXPECT_EQ(bus->FindProducer(CDrxEvent::MakeKey(25400, 11)), nullptr);
}

// The controllers' start and end lines, and an operation's signature on
// entry, at debug level.
TEST_F(TxCtlrTest, ControllersLogTheirLifeAndOperations)
{
    qvtest::LogWatch log(0);
    cui::CTxCtlr::DestroyInstance();
    Ctlr().Delete(CContentId(0, kGuidA));
    cui::CTxCtlr::DestroyInstance();
    cui::CPubDocController::GetInstance();
    cui::CPubDocController::DestroyInstance();
    cui::CPubDocUIController::GetInstance()->DeleteContent(CContentId(0, kGuidA), 0);
    cui::CPubDocUIController::DestroyInstance();
    const std::string text = log.Text();
    for (const char* line : {"CTxCtlr Initialized", "CTxCtlr DeInitialized",
                             "bool cui::CTxCtlr::Delete(const CContentId&)", "CPubDocController Initialized", "CPubDocController DeInitialized",
                             "CPubDocUIController Initialized", "CPubDocUIController DeInitialized",
                             "bool cui::CPubDocUIController::DeleteContent(const CContentId&, int32_t)"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Add, Update, Delete through the bundle manager: the events, their order
// and what they carry; the bundle takes each change.
TEST_F(TxCtlrTest, AddUpdateDeleteReachTheBundle)
{
    CPubBundleTranscript first = Transcript(kGuidB, "Day 0");
    ASSERT_TRUE(Bundle().AddTranscript(first));
    Recorder recorder;

    const CPubBundleTranscript record = Transcript(kGuidA, "Day 1");
    ASSERT_TRUE(Ctlr().Add(record));
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{11}));
    EXPECT_EQ(recorder.events[0].type, 25400);
    EXPECT_EQ(recorder.events[0].id, kGuidA);
    ASSERT_TRUE(recorder.events[0].transcript.has_value());
    EXPECT_EQ(recorder.events[0].transcript->strName, "Day 1");
    // Order number 0 asks for the next one after the last transcript.
    EXPECT_EQ(Bundle().GetTranscripts().at(kGuidA).nPID, Bundle().GetTranscripts().at(kGuidB).nPID + 1);

    recorder.events.clear();
    CPubBundleTranscript renamed = Bundle().GetTranscripts().at(kGuidA);
    renamed.strName = "Day 1, corrected";
    ASSERT_TRUE(Ctlr().Update(renamed));
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{13, 18}));
    for (const ctlrtest::Seen& seen : recorder.events) {
        EXPECT_EQ(seen.id, kGuidA);
        ASSERT_TRUE(seen.transcript.has_value());
        EXPECT_EQ(seen.transcript->strName, "Day 1, corrected");
    }
    EXPECT_EQ(Bundle().GetTranscripts().at(kGuidA).strName, "Day 1, corrected");

    // A caller that stored a change itself has it announced.
    recorder.events.clear();
    ASSERT_TRUE(Ctlr().NotifyTranscriptChanged(CContentId(0, kGuidA)));
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{13, 18}));
    EXPECT_EQ(recorder.events[1].transcript->strName, "Day 1, corrected");

    recorder.events.clear();
    ASSERT_TRUE(Ctlr().Delete(CContentId(0, kGuidA)));
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{9}));
    EXPECT_FALSE(recorder.events[0].transcript.has_value()) << "removal carries no record";
    EXPECT_EQ(Bundle().GetTranscripts().count(kGuidA), 0u);
    ASSERT_TRUE(Ctlr().RemoveTranscript(CContentId(0, kGuidB)));
    EXPECT_TRUE(Bundle().GetTranscripts().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

// What the bundle cannot take is not answered as done.
TEST_F(TxCtlrTest, RefusedChangesAnswerFalse)
{
    Recorder recorder;
    EXPECT_FALSE(Ctlr().Delete(CContentId(0, kGuidA))) << "not in the bundle";
    EXPECT_FALSE(Ctlr().NotifyTranscriptChanged(CContentId(0, kGuidA)));
    EXPECT_FALSE(Ctlr().Update(Transcript(kGuidA, "Unknown")));
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{13})) << "no description change for an unstored record";

    recorder.events.clear();
    ASSERT_TRUE(Ctlr().Add(Transcript(kGuidA, "Day 1")));
    EXPECT_FALSE(Ctlr().Add(Transcript(kGuidA, "Day 1 again")));
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{11}));
    EXPECT_EQ(Bundle().GetTranscripts().at(kGuidA).strName, "Day 1");

    CBundleManager::DeleteInstance();
    m_manager = nullptr;
    EXPECT_FALSE(Ctlr().Add(Transcript(kGuidB, "No bundle")));
}

// bundle.xml cannot be written: each change leaves the bundle's records and
// file as they were, the user hears of it, and the answer is false.
TEST_F(TxCtlrTest, AFailedBundleWriteLeavesTheBundleAsItWas)
{
    CPubBundleTranscript stored = Transcript(kGuidA, "Day 1");
    ASSERT_TRUE(Bundle().AddTranscript(stored));
    const std::string documentPath = Bundle().GetDocumentPath();
    const std::string before = qvtest::ReadText(documentPath);
    Recorder recorder;
    {
        const std::string folder = m_folder;
        platform::fs::FaultScope fault([folder](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return FailWritesUnder(folder, op, path);
        });
        EXPECT_FALSE(Ctlr().Add(Transcript(kGuidB, "Day 2")));
        CPubBundleTranscript renamed = Bundle().GetTranscripts().at(kGuidA);
        renamed.strName = "Renamed";
        EXPECT_FALSE(Ctlr().Update(renamed));
        EXPECT_FALSE(Ctlr().Delete(CContentId(0, kGuidA)));
    }
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{11, 13, 9})) << "no 18 after a refused change";
    EXPECT_EQ(Bundle().GetTranscripts().size(), 1u);
    EXPECT_EQ(Bundle().GetTranscripts().at(kGuidA).strName, "Day 1");
    EXPECT_EQ(qvtest::ReadText(documentPath), before);
    EXPECT_EQ(m_messages.shown.size(), 3u);
}

}  // namespace
