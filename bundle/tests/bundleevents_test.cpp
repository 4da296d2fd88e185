// Bundle events: the event the open bundle sends, the close-item request
// and the change events bundle building sends in.
#include "bundle/bundleevents.h"

#include "bundle/bundlerecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Receives what it subscribed to and keeps the payload of bundle events.
class Recorder : public CEventConsumer {
public:
    struct Seen {
        int32_t type;
        int32_t code;
        int32_t dataType;
        std::string itemId;
    };
    void Consume(CDrxEvent* event) override
    {
        const auto* bundle = dynamic_cast<const CPubBundleEvent*>(event);
        seen.push_back({event->GetType(), event->GetCode(), bundle ? bundle->nDataType : -2,
                        bundle ? bundle->strItemId : std::string()});
    }
    std::string ConsumerName() const override { return "Recorder"; }
    std::vector<Seen> seen;
};

// Stands for another part of the program that registered the event first.
class OtherProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "Other"; }
};

class BundleEventsTest : public ::testing::Test {
protected:
    void TearDown() override { CEventBus::DestroyInstance(); }
};

// A bare event says "no item type" (-1); SetTranscript makes it a
// transcript event with the record's identity.
TEST_F(BundleEventsTest, DefaultsAndTranscriptPayload)
{
    CPubBundleEvent event(BundleEvent::kSourceBundle, BundleEvent::kTranscriptAdded);
    EXPECT_EQ(event.GetType(), 25000);
    EXPECT_EQ(event.GetCode(), 11);
    EXPECT_TRUE(event.GetFlag());
    EXPECT_EQ(event.nDataType, -1);
    EXPECT_EQ(event.nItemNumber, 0);
    EXPECT_TRUE(event.strItemId.empty());
    EXPECT_EQ(event.date.GetDate(), 0.0);
    EXPECT_EQ(event.date.GetStatus(), COleDateTime::valid);
    for (uint8_t flag : event.flags)
        EXPECT_EQ(flag, 0);

    CPubBundleTranscript transcript;
    transcript.nPID = 42;
    transcript.strGuid = "0f0e0d0c-0b0a-0908-0706-050403020100";
    transcript.strName = "Day 1";
    transcript.date = COleDateTime(2003, 7, 25, 10, 0, 0);
    event.SetTranscript(transcript);
    EXPECT_EQ(event.nDataType, BundleEvent::kDataTypeTranscript);
    EXPECT_EQ(event.nItemNumber, 42);
    EXPECT_EQ(event.strItemId, transcript.strGuid);
    EXPECT_EQ(event.strItemName, "Day 1");
    EXPECT_EQ(event.date, transcript.date);
    EXPECT_TRUE(event.strText2.empty());
    EXPECT_TRUE(event.strText4.empty());

    // The clone is the base's: a plain event with type and code.
    std::unique_ptr<CDrxEvent> clone = event.Clone();
    EXPECT_EQ(clone->GetKey(), event.GetKey());
    EXPECT_EQ(dynamic_cast<CPubBundleEvent*>(clone.get()), nullptr);
}

// The closer registers while it lives, delivers 25500/28 with the item id
// and data type 0, and leaves no registration behind.
TEST_F(BundleEventsTest, ItemCloserDeliversAndUnregisters)
{
    Recorder recorder;
    recorder.Subscribe(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
    {
        CItemCloser closer;
        EXPECT_EQ(closer.ProducerName(), "CItemCloser");
        EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25500, 28)), &closer);
        closer.Close("abc");
    }
    EXPECT_FALSE(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25500, 28)));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].type, 25500);
    EXPECT_EQ(recorder.seen[0].code, 28);
    EXPECT_EQ(recorder.seen[0].dataType, 0);
    EXPECT_EQ(recorder.seen[0].itemId, "abc");
}

// Another producer registered first: it keeps the registration, and the
// closer's request still arrives.
TEST_F(BundleEventsTest, ItemCloserFiresWhenAnotherProducerRegistered)
{
    OtherProducer other;
    other.RegisterEvent(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
    Recorder recorder;
    recorder.Subscribe(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
    {
        CItemCloser closer;
        closer.Close("id");
    }
    EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25500, 28)), &other);
    EXPECT_EQ(recorder.seen.size(), 1u);
}

// The incoming events carry their type, code, identity and record, and a
// receiver tells them from a plain event of the same type by their class.
TEST_F(BundleEventsTest, IncomingEventsCarryTypeAndRecord)
{
    CPubBundleTranscript transcript;
    const CContentId txId(0, "tx");
    CPubBundleTxEvent tx(BundleEvent::kTxChanged, &transcript, txId);
    EXPECT_EQ(tx.GetType(), 25400);
    EXPECT_EQ(tx.GetCode(), 13);
    EXPECT_EQ(tx.GetTranscript(), &transcript);
    EXPECT_EQ(tx.GetContentId(), txId);
    CDrxEvent plain(25400, 13);
    CDrxEvent* plainBase = &plain;
    EXPECT_EQ(dynamic_cast<CPubBundleTxEvent*>(plainBase), nullptr);

    CPubBundleExhibit exhibit;
    CPubBundleDocumentEvent added(BundleEvent::kDocExhibitAdded, &exhibit, CContentId(0, "ex"));
    EXPECT_EQ(added.GetType(), 25300);
    EXPECT_EQ(added.GetExhibit(), &exhibit);
    EXPECT_EQ(added.nFlag, 1);
    CPubBundleDeleteDocEvent removed(CContentId(0, "ex"));
    CDrxEvent* asBase = &removed;
    auto* asDocument = dynamic_cast<CPubBundleDocumentEvent*>(asBase);
    ASSERT_NE(asDocument, nullptr);
    EXPECT_EQ(asDocument->GetCode(), 9);
    EXPECT_EQ(asDocument->GetExhibit(), nullptr);
    EXPECT_EQ(asDocument->GetContentId().GetIdText(), "ex");

    CPubLinkEvent link(BundleEvent::kLinkRemoved, txId, CContentId(0, "ex"),
                       CTranscriptRange(CTranscriptPoint(1, 2, 3), CTranscriptPoint(1, 2, 0)));
    EXPECT_EQ(link.GetType(), 25200);
    EXPECT_TRUE(link.IsLastLink());
    EXPECT_FALSE(link.GetSecondFlag());
    EXPECT_EQ(link.GetRange().GetStart(), CTranscriptPoint(1, 2, 0));
}

// Look-ups compare the id text alone, exactly; the trees' rule compares the
// numbers when the stored id carries one.
TEST(ContentIdTest, EqualityIsTheTextAlone)
{
    const CContentId empty;
    EXPECT_EQ(empty.GetNumber(), -1);
    EXPECT_EQ(empty.GetGuid(), "");

    struct Row {
        CContentId a, b;
        bool same;      // operator==
        bool sameTree;  // a.SameTreeItem(b)
    };
    const Row rows[] = {
        {{-1, "A-1"}, {7, "A-1"}, true, true},    // texts equal, numbers differ
        {{3, "A-1"}, {7, "A-1"}, true, false},    // the stored number decides in a tree
        {{3, "A-1"}, {3, "B-2"}, false, true},
        {{0, "abc"}, {0, "ABC"}, false, true},    // case counts; a tree goes by the number
        {{-1, "abc"}, {-1, "ABC"}, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.a == row.b, row.same) << row.a.GetGuid() << " " << row.b.GetGuid();
        EXPECT_EQ(row.a.SameTreeItem(row.b), row.sameTree) << row.a.GetNumber() << " " << row.b.GetNumber();
    }
}

}  // namespace
