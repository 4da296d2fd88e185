// Transcript-link documents: the written form (checked with xmllint), the
// points and their bounds, detached copies, the removals with their events
// and saves, the conversion of documents without RawPoint, and failed
// saves.
#include "bundle/translinks.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using bundletest::Exists;
using bundletest::ReadText;
using bundletest::WriteText;

const char kTx[] = "11111111-2222-3333-4444-555555555555";
const char kExA[] = "aaaaaaaa-0000-0000-0000-000000000001";
const char kExB[] = "bbbbbbbb-0000-0000-0000-000000000002";

CTranscriptRange Range(uint32_t page, uint32_t line, uint32_t startPos, uint32_t endPos)
{
    return CTranscriptRange(CTranscriptPoint(page, line, startPos), CTranscriptPoint(page, line, endPos));
}

// Records the link events with their payload.
class LinkRecorder : public CEventConsumer {
public:
    struct Seen {
        int32_t code = 0;
        std::string transcript;
        std::string exhibit;
        bool lastLink = false;
        CTranscriptRange range;
        size_t ranges = 0;
        bool multi = false;
    };
    LinkRecorder()
    {
        for (int32_t code : {9, 11, 39, 41})
            Subscribe(BundleEvent::kSourceLinks, code);
    }
    void Consume(CDrxEvent* event) override
    {
        Seen s;
        s.code = event->GetCode();
        if (auto* one = dynamic_cast<CPubLinkEvent*>(event)) {
            s.transcript = one->GetTranscriptId().GetIdText();
            s.exhibit = one->GetExhibitId().GetIdText();
            s.lastLink = one->IsLastLink();
            s.range = one->GetRange();
        } else if (auto* many = dynamic_cast<CMultiPubLinkEvent*>(event)) {
            s.transcript = many->GetTranscriptId().GetIdText();
            s.exhibit = many->GetExhibitId().GetIdText();
            s.ranges = many->GetRanges().size();
            s.multi = true;
        }
        seen.push_back(s);
    }
    std::string ConsumerName() const override { return "LinkRecorder"; }
    std::vector<Seen> seen;
};

class LinkTestProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "Other"; }
};

class TranscriptLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    void TearDown() override
    {
        CEventBus::DestroyInstance();
    }
    std::string PathOf(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // Writes a link document for transcript kTx with one link per
    // (exhibit, range), through the classes as the bundle builder does.
    std::string WriteLinks(const std::string& name,
                           const std::vector<std::pair<std::string, CTranscriptRange>>& links)
    {
        CTranscriptLinks set;
        EXPECT_TRUE(set.IsValid());
        set.SetGuid(kTx);
        for (const auto& [exhibit, range] : links) {
            CTranscriptLink link;
            EXPECT_TRUE(link.IsValid());
            link.SetExhibitId(exhibit);
            link.SetAction("Referenced");
            link.SetStartPoint(range.GetStart());
            link.SetEndPoint(range.GetEnd());
            EXPECT_TRUE(set.AddLink(link));
        }
        CTranscriptLinkList list;
        EXPECT_TRUE(list.IsValid());
        EXPECT_TRUE(list.AddLinks(set));
        const std::string path = PathOf(name);
        EXPECT_TRUE(list.SaveAs(path));
        return path;
    }

    // The shipped DTD accepts the file's tree. (--valid would also demand
    // that the DOCTYPE name the root; link documents name it
    // "TranscriptLinkList" on purpose, so the tree is checked against the
    // DTD file itself.)
    static bool DtdValid(const std::string& path)
    {
        return qvtest::RunTool({"xmllint", "--noout", "--nonet", "--dtdvalid",
                                std::string(QV_XML_DIR) + "/" + kTranscriptLinkDtdFile, path})
            .has_value();
    }

    qvtest::TempDir m_dir{"translinks-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
};

// Written documents carry the DOCTYPE and points in all four forms, pass
// xmllint against the shipped DTD and read back the same.
TEST_F(TranscriptLinksTest, WrittenDocumentValidatesAndReadsBack)
{
    const std::string path = WriteLinks("links.xml", {{kExA, Range(2, 14, 0, 9)}, {kExB, Range(7, 1, 3, 3)}});
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("<!DOCTYPE TranscriptLinkList"), std::string::npos);
    // 2 * 65536 + 14 * 256
    EXPECT_NE(text.find("<StartPoint Page=\"2\" Line=\"14\" Pos=\"0\" RawPoint=\"134656\"/>"), std::string::npos);
    EXPECT_NE(text.find("ExhibitFile=\"\""), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(DtdValid(path));
    }
    if (const char* seeds = std::getenv("QV_TRANSCRIPT_LINKS_SEEDS"))
        std::filesystem::copy_file(path, std::string(seeds) + "/written.xml",
                                   std::filesystem::copy_options::overwrite_existing);

    CTranscriptLinkList list(path);
    ASSERT_TRUE(list.IsValid());
    EXPECT_FALSE(list.IsChanged());
    std::unique_ptr<CTranscriptLinks> set = list.GetTranscriptLinks(kTx);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetGuid(), kTx);
    ASSERT_EQ(set->GetLinkCount(), 2);
    std::unique_ptr<CTranscriptLink> link = set->GetLink(0);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetExhibitId(), kExA);
    EXPECT_EQ(link->GetAction(), "Referenced");
    EXPECT_EQ(link->GetStartPoint(), CTranscriptPoint(2, 14, 0));
    EXPECT_EQ(link->GetEndPoint(), CTranscriptPoint(2, 14, 9));
    EXPECT_EQ(link->GetEndPos(), 9);
    EXPECT_FALSE(set->GetLink(2));
    EXPECT_FALSE(set->GetLink(-1));
    EXPECT_FALSE(list.GetTranscriptLinks("no-such-transcript"));
    EXPECT_EQ(list.CountLinks(CContentId(0, kTx), CContentId(0, kExA)), 1);
    EXPECT_EQ(list.CountLinks(CContentId(0, "other"), CContentId(0, kExA)), 0);
}

// RawPoint is the packed value as a signed decimal: the largest point is -1.
TEST_F(TranscriptLinksTest, PointsWrittenInAllFourForms)
{
    struct Row {
        const char* name;
        CTranscriptPoint point;
        const char* page;
        const char* line;
        const char* pos;
        const char* raw;
    } rows[] = {
        {"zero", CTranscriptPoint(0, 0, 0), "0", "0", "0", "0"},
        {"page 2 line 14", CTranscriptPoint(2, 14, 0), "2", "14", "0", "134656"},
        {"largest", CTranscriptPoint(0xFFFF, 0xFF, 0xFF), "65535", "255", "255", "-1"},
        {"sign bit", CTranscriptPoint(0x8000, 0, 1), "32768", "0", "1", "-2147483647"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTranscriptLink link;
        link.SetStartPoint(row.point);
        XMLDoc& doc = *link.GetDocument();
        XMLNodePtr start = doc.FindChildElement(link.GetElement(), "StartPoint");
        EXPECT_EQ(doc.GetAttributeValue(start, "Page"), row.page);
        EXPECT_EQ(doc.GetAttributeValue(start, "Line"), row.line);
        EXPECT_EQ(doc.GetAttributeValue(start, "Pos"), row.pos);
        EXPECT_EQ(doc.GetAttributeValue(start, "RawPoint"), row.raw);
        EXPECT_EQ(link.GetStartPoint(), row.point);
    }
}

// Components read from a file are bounded to their fields: a value that
// does not fit reads as 0 instead of landing on another page or line.
TEST_F(TranscriptLinksTest, ComponentsFromFileAreBounded)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<TranscriptLinkData><Transcript GUID=\"t\"><TranscriptLink ExhibitID=\"e\">"
                            "<StartPoint Page=\"70000\" Line=\"300\" Pos=\"-1\"/>"
                            "<EndPoint Page=\"65535\" Line=\"255\" Pos=\"x7\"/></TranscriptLink>"
                            "<TranscriptLink/></Transcript></TranscriptLinkData>"));
    XMLNodePtr transcript = doc.FindChildElement(doc.GetRootElement(), "Transcript");
    CTranscriptLink link(doc, doc.FindChildElement(transcript, "TranscriptLink", 0));
    int32_t page = -5, line = -5, pos = -5;
    link.GetStartValues(page, line, pos);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(pos, 0);
    link.GetEndValues(page, line, pos);
    EXPECT_EQ(page, 65535);
    EXPECT_EQ(line, 255);
    EXPECT_EQ(pos, 0);

    // No point elements: 0, 0, 0, and writing them does nothing.
    CTranscriptLink bare(doc, doc.FindChildElement(transcript, "TranscriptLink", 1));
    ASSERT_TRUE(bare.IsValid());
    bare.SetStartValues(1, 2, 3, 4);
    bare.GetStartValues(page, line, pos);
    EXPECT_EQ(page + line + pos, 0);
    EXPECT_FALSE(doc.FindChildElement(bare.GetElement(), "StartPoint"));

    CTranscriptLink none(doc, nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetExhibitId(), "");
    EXPECT_FALSE(none.GetElementCopy());
}

// What GetTranscriptLinks and GetLink hand out are copies: changing them
// leaves the list alone until the set is added back.
TEST_F(TranscriptLinksTest, HandedOutSetsAndLinksAreDetached)
{
    const std::string path = WriteLinks("links.xml", {{kExA, Range(1, 1, 0, 5)}});
    CTranscriptLinkList list(path);
    std::unique_ptr<CTranscriptLinks> set = list.GetTranscriptLinks(kTx);
    ASSERT_TRUE(set);
    std::shared_ptr<CTranscriptLink> link = set->GetLinkPtr(0);
    ASSERT_TRUE(link);
    link->SetAction("Marked");
    EXPECT_EQ(set->GetLink(0)->GetAction(), "Referenced");

    CTranscriptLink extra;
    extra.SetExhibitId(kExB);
    ASSERT_TRUE(set->AddLink(extra));
    EXPECT_TRUE(set->IsChanged());
    EXPECT_EQ(list.CountLinks(CContentId(0, kTx), CContentId(0, kExB)), 0);

    ASSERT_TRUE(list.AddLinks(*set));
    EXPECT_EQ(list.CountLinks(CContentId(0, kTx), CContentId(0, kExB)), 1);
    EXPECT_FALSE(list.IsChanged());  // the caller saves
}

// One link removed: exact range only, saved at once, code 9 with the
// last-link flag telling whether any link to the exhibit is left.
TEST_F(TranscriptLinksTest, RemoveLinkMatchesExactlyAndReportsLastLink)
{
    const std::string path =
        WriteLinks("links.xml", {{kExA, Range(3, 4, 0, 10)}, {kExA, Range(5, 1, 2, 8)}, {kExB, Range(3, 4, 0, 10)}});
    LinkRecorder recorder;
    CTranscriptLinkList list(path);
    const CContentId tx(0, kTx);
    const CContentId exA(1, kExA);

    // An end one position off removes nothing.
    EXPECT_FALSE(list.RemoveLink(tx, exA, Range(3, 4, 0, 11)));
    EXPECT_FALSE(list.RemoveLink(CContentId(0, "other"), exA, Range(3, 4, 0, 10)));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(list.IsChanged());

    ASSERT_TRUE(list.RemoveLink(tx, exA, Range(3, 4, 0, 10)));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].code, 9);
    EXPECT_EQ(recorder.seen[0].transcript, kTx);
    EXPECT_EQ(recorder.seen[0].exhibit, kExA);
    EXPECT_EQ(recorder.seen[0].range, Range(3, 4, 0, 10));
    EXPECT_FALSE(recorder.seen[0].lastLink);
    EXPECT_EQ(CTranscriptLinkList(path).CountLinks(tx, exA), 1);  // saved at once

    ASSERT_TRUE(list.RemoveLink(tx, exA, Range(5, 1, 2, 8)));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_TRUE(recorder.seen[1].lastLink);
    EXPECT_EQ(list.CountLinks(tx, CContentId(0, kExB)), 1);
}

// Every link to one exhibit removed: the count, one code 39 with no ranges,
// the other exhibit's link kept.
TEST_F(TranscriptLinksTest, RemoveLinksRemovesEveryLinkToTheExhibit)
{
    const std::string path = WriteLinks("links.xml", {{kExA, Range(1, 1, 0, 1)},
                                                      {kExB, Range(1, 2, 0, 1)},
                                                      {kExA, Range(2, 1, 0, 1)},
                                                      {kExA, Range(3, 1, 0, 1)}});
    LinkRecorder recorder;
    CTranscriptLinkList list(path);
    const CContentId tx(0, kTx);
    EXPECT_EQ(list.RemoveLinks(tx, CContentId(0, "none")), 0);
    EXPECT_TRUE(recorder.seen.empty());

    EXPECT_EQ(list.RemoveLinks(tx, CContentId(0, kExA)), 3);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].code, 39);
    EXPECT_TRUE(recorder.seen[0].multi);
    EXPECT_EQ(recorder.seen[0].ranges, 0u);
    EXPECT_EQ(recorder.seen[0].exhibit, kExA);
    CTranscriptLinkList reread(path);
    EXPECT_EQ(reread.CountLinks(tx, CContentId(0, kExA)), 0);
    EXPECT_EQ(reread.CountLinks(tx, CContentId(0, kExB)), 1);
}

// Regression: with a second Transcript element holding the same link, the
// removal still finds this transcript's own link and leaves the other
// transcript's untouched (a first match taken across all transcripts made
// it fail, or stop midway without saving).
TEST_F(TranscriptLinksTest, RemovalsStayWithinTheirTranscript)
{
    const char kOther[] = "99999999-2222-3333-4444-555555555555";
    const std::string path = WriteLinks("links.xml", {{kExA, Range(1, 1, 0, 4)}, {kExA, Range(1, 2, 0, 4)}});
    {
        CTranscriptLinkList list(path);
        std::unique_ptr<CTranscriptLinks> set = list.GetTranscriptLinks(kTx);
        set->SetGuid(kOther);
        // The other transcript's element comes first in the document.
        XMLNodePtr root = list.GetRootElement();
        XMLNodePtr own = list.FindChildElement(root, "Transcript");
        ASSERT_TRUE(list.AddLinks(*set));
        ASSERT_TRUE(list.AppendCopy(root, own));
        ASSERT_TRUE(list.RemoveNode(own));
        ASSERT_TRUE(list.Save());
    }
    CTranscriptLinkList list(path);
    const CContentId tx(0, kTx);
    const CContentId other(0, kOther);
    const CContentId exA(1, kExA);
    ASSERT_EQ(list.GetAttributeValue(list.FindChildElement(list.GetRootElement(), "Transcript"), "GUID"), kOther);

    EXPECT_TRUE(list.RemoveLink(tx, exA, Range(1, 1, 0, 4)));
    EXPECT_EQ(list.CountLinks(tx, exA), 1);
    EXPECT_EQ(list.CountLinks(other, exA), 2);
    EXPECT_EQ(list.RemoveLinks(tx, exA), 1);
    EXPECT_EQ(list.CountLinks(tx, exA), 0);
    EXPECT_EQ(list.CountLinks(other, exA), 2);
    EXPECT_EQ(CTranscriptLinkList(path).CountLinks(other, exA), 2);
}

const char kOldDocument[] =
    "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
    "<!DOCTYPE TranscriptLinkList SYSTEM \"transcriptlinkdata2003_07_25.dtd\">\n"
    "<TranscriptLinkData><Transcript GUID=\"t\">"
    "<TranscriptLink ExhibitID=\"e\" ExhibitFile=\"\" Action=\"\"><StartPoint Page=\"2\" Line=\"14\" Pos=\"0\"/>"
    "<EndPoint Page=\"2\" Line=\"15\" Pos=\"7\"/><Title/><Test/></TranscriptLink>"
    "<TranscriptLink ExhibitID=\"f\" ExhibitFile=\"\" Action=\"\"><StartPoint Page=\"1\" Line=\"1\" Pos=\"1\"/>"
    "<EndPoint Page=\"1\" Line=\"1\" Pos=\"2\"/><Title/><Test/></TranscriptLink>"
    "</Transcript></TranscriptLinkData>\n";

// A document from before RawPoint gets it on every point and is saved at
// once; loading it again changes nothing.
TEST_F(TranscriptLinksTest, OldDocumentGetsRawPointsOnce)
{
    const std::string path = PathOf("old.xml");
    WriteText(path, kOldDocument);
    std::string converted;
    {
        CTranscriptLinkList list(path);
        ASSERT_TRUE(list.IsValid());
        EXPECT_FALSE(list.IsChanged());
        converted = ReadText(path);
    }
    EXPECT_NE(converted.find("Page=\"2\" Line=\"14\" Pos=\"0\" RawPoint=\"134656\""), std::string::npos);
    EXPECT_NE(converted.find("Page=\"2\" Line=\"15\" Pos=\"7\" RawPoint=\"134919\""), std::string::npos);
    EXPECT_NE(converted.find("Page=\"1\" Line=\"1\" Pos=\"2\" RawPoint=\"65794\""), std::string::npos);
    { CTranscriptLinkList again(path); }
    EXPECT_EQ(ReadText(path), converted);
}

// One start point with a RawPoint of 0 or more marks the document as new:
// the links lacking it stay as they are.
TEST_F(TranscriptLinksTest, DocumentWithAnyRawPointIsNotConverted)
{
    std::string text = kOldDocument;
    const std::string first = "<StartPoint Page=\"1\" Line=\"1\" Pos=\"1\"";
    text.replace(text.find(first), first.size(), first + " RawPoint=\"0\"");
    const std::string path = PathOf("mixed.xml");
    WriteText(path, text);
    { CTranscriptLinkList list(path); }
    EXPECT_EQ(ReadText(path), text);
}

// A save that fails midway keeps the old file and is reported; the list
// stays changed, so the destructor's save writes the removal later.
TEST_F(TranscriptLinksTest, FailedSaveKeepsOldFile)
{
    const std::string path = WriteLinks("links.xml", {{kExA, Range(1, 1, 0, 4)}, {kExB, Range(1, 2, 0, 4)}});
    const std::string before = ReadText(path);
    {
        CTranscriptLinkList list(path);
        std::optional<platform::fs::FaultScope> failWrites;
        failWrites.emplace([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            if (op != platform::fs::Op::Write)
                return 0;
            return ENOSPC;
        });
        EXPECT_TRUE(list.RemoveLink(CContentId(0, kTx), CContentId(0, kExA), Range(1, 1, 0, 4)));
        EXPECT_EQ(ReadText(path), before);
        EXPECT_FALSE(XErrGetCode().empty());
        EXPECT_TRUE(list.IsChanged());
        EXPECT_FALSE(list.Save());
        EXPECT_EQ(ReadText(path), before);
        failWrites.reset();
    }
    EXPECT_EQ(CTranscriptLinkList(path).CountLinks(CContentId(0, kTx), CContentId(0, kExA)), 0);
}

// A loaded list registers as sender of 11, 41, 9 and 39 where nobody has;
// a new list registers nothing; both leave the bus when destroyed.
TEST_F(TranscriptLinksTest, LoadedListRegistersFreeLinkEvents)
{
    const std::string path = WriteLinks("links.xml", {{kExA, Range(1, 1, 0, 4)}});
    CEventBus* bus = CEventBus::Instance();
    {
        CTranscriptLinkList fresh;
        EXPECT_EQ(fresh.ProducerName(), "CTranscriptLinkList");
        EXPECT_FALSE(bus->FindProducer(CDrxEvent::MakeKey(25200, 11)));
    }
    LinkTestProducer other;
    other.RegisterEvent(25200, 9);
    {
        CTranscriptLinkList list(path);
        for (int32_t code : {11, 41, 39})
            EXPECT_EQ(bus->FindProducer(CDrxEvent::MakeKey(25200, code)), &list) << code;
        EXPECT_EQ(bus->FindProducer(CDrxEvent::MakeKey(25200, 9)), &other);
    }
    EXPECT_FALSE(bus->FindProducer(CDrxEvent::MakeKey(25200, 11)));
}

// A list whose file does not load answers nothing and writes nothing.
TEST_F(TranscriptLinksTest, InvalidListDoesNothing)
{
    const std::string missing = PathOf("missing.xml");
    const std::string broken = PathOf("broken.xml");
    WriteText(broken, "<TranscriptLinkData><Transcript");
    for (const std::string& path : {missing, broken}) {
        SCOPED_TRACE(path);
        const bool existed = Exists(path);
        const std::string before = existed ? ReadText(path) : std::string();
        {
            CTranscriptLinkList list(path);
            EXPECT_FALSE(list.IsValid());
            EXPECT_FALSE(list.GetTranscriptLinks(kTx));
            EXPECT_EQ(list.CountLinks(CContentId(0, kTx), CContentId(0, kExA)), 0);
            EXPECT_FALSE(list.RemoveLink(CContentId(0, kTx), CContentId(0, kExA), Range(1, 1, 0, 4)));
            EXPECT_EQ(list.RemoveLinks(CContentId(0, kTx), CContentId(0, kExA)), 0);
            CTranscriptLinks set;
            EXPECT_FALSE(list.AddLinks(set));
            EXPECT_FALSE(list.Save());
        }
        EXPECT_EQ(Exists(path), existed);
        if (existed) {
            EXPECT_EQ(ReadText(path), before);
        }
    }
}

}  // namespace
