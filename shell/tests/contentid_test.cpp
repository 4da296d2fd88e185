// The content requests and the content-open exception.
#include "shell/contentid.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// Records what the two content events deliver. Each transcript event adds one entry to txIds,
// ranges and rangePointers alike, so the same index in all three belongs to the same event;
// paneTypes is filled independently by the pane events.
class Catcher : public CEventConsumer {
public:
    // Subscribing happens here, so a Catcher has to be constructed before the event it should see
    // is fired.
    Catcher()
    {
        Subscribe(COpenTxEvent::kType, COpenTxEvent::kCode);
        Subscribe(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode);
    }
    void Consume(CDrxEvent* event) override
    {
        // Both kinds of event arrive through this one method. The cast yields null for the other
        // kind, which leaves that kind's lists untouched.
        if (auto* tx = dynamic_cast<COpenTxEvent*>(event)) {
            txIds.push_back(tx->GetContentId());
            // The range is copied while the event is being delivered, because the pointer need not
            // be valid afterwards. An event without a range is stored as nullopt, so the lists
            // keep the same length.
            ranges.push_back(tx->GetRange() ? std::optional<CTranscriptRange>(*tx->GetRange()) : std::nullopt);
            rangePointers.push_back(tx->GetRange());
        }
        if (auto* pane = dynamic_cast<COpenPaneItemEvent*>(event))
            paneTypes.push_back(pane->GetDataType());
    }
    std::string ConsumerName() const override { return "Catcher"; }

    std::vector<CContentId> txIds;
    std::vector<std::optional<CTranscriptRange>> ranges;
    // Addresses kept for comparison only; the ranges they pointed to may be gone, so they must not
    // be dereferenced.
    std::vector<const CTranscriptRange*> rangePointers;
    std::vector<int32_t> paneTypes;
};

TEST(ContentOpenExceptionTest, ReasonTexts)
{
    const std::string fallback = "Could not open content file.";
    // Only reasons 2 to 6 have a text of their own. The rows 0, 1, 7 and -1 cover both sides of
    // that span and must give the fallback.
    const std::pair<int32_t, std::string> rows[] = {
        {0, fallback},
        {1, fallback},
        {2, "Could not locate content file on the hard drive or network."},
        {3, "Could not access content file (you do not have file read permission)."},
        {4, "Could not access content file (file is locked by another user)."},
        {5, "Could not open content file (memory is becoming full, please close some additional tabs and try again)."},
        {6, "Could not open content file (file is damaged)."},
        {7, fallback},
        {-1, fallback},
    };
    for (const auto& [reason, text] : rows) {
        CPubContentOpenException e(12, CPubDataTypes::Document, reason);
        EXPECT_EQ(e.GetReasonText(), text) << reason;
        // The user sees the reason's text as the exception's message.
        EXPECT_EQ(e.GetError(), text) << reason;
    }
    CPubContentOpenException e(12, CPubDataTypes::Document, 4);
    EXPECT_EQ(e.GetContentNumber(), 12);
    // Document has the numeric value 1; the pane event test below relies on the same number.
    EXPECT_EQ(e.GetDataType(), 1);
    EXPECT_EQ(e.GetType(), kSDErrorGeneral);
}

TEST(ContentOpenExceptionTest, ReasonsFromErrno)
{
    // Several errno values share one reason, for example EMFILE, ENFILE and ENOMEM. EISDIR, EIO
    // and 0 have no specific reason and end in CouldNotOpen.
    const std::pair<int, ContentOpenReason> rows[] = {
        {ENOENT, ContentOpenReason::NotFound},       {ENOTDIR, ContentOpenReason::NotFound},
        {EACCES, ContentOpenReason::NoAccess},       {EPERM, ContentOpenReason::NoAccess},
        {EBUSY, ContentOpenReason::Locked},          {ETXTBSY, ContentOpenReason::Locked},
        {EMFILE, ContentOpenReason::OutOfResources}, {ENFILE, ContentOpenReason::OutOfResources},
        {ENOMEM, ContentOpenReason::OutOfResources}, {EISDIR, ContentOpenReason::CouldNotOpen},
        {EIO, ContentOpenReason::CouldNotOpen},      {0, ContentOpenReason::CouldNotOpen},
    };
    for (const auto& [error, reason] : rows)
        EXPECT_EQ(ContentOpenReasonFromErrno(error), reason) << error;
}

// The opener fires a copy of the range that lives only for the delivery; an
// event built without a range carries none.
TEST(ContentRequestTest, OpenTranscriptCarriesACopyOfTheRange)
{
    Catcher catcher;
    const CTranscriptRange range(CTranscriptPoint(3, 4, 0), CTranscriptPoint(2, 1, 5));
    {
        // The opener is gone before the checks start, so they can only pass on what the catcher
        // copied during delivery.
        CPubAnnoOpener opener;
        // Constructing the opener is enough to register the event it fires.
        EXPECT_TRUE(opener.IsEventRegistered(16600, 1));
        opener.OpenAt(CContentId(-1, "tx-guid"), range);
    }
    ASSERT_EQ(catcher.txIds.size(), 1u);
    EXPECT_EQ(catcher.txIds[0].GetGuid(), "tx-guid");
    ASSERT_TRUE(catcher.ranges[0]);
    EXPECT_EQ(catcher.ranges[0]->GetStart(), range.GetStart());
    EXPECT_EQ(catcher.ranges[0]->GetEnd(), range.GetEnd());
    // A different address shows that the event did not simply point at the caller's range, while
    // the equal ends above show that the contents match.
    EXPECT_NE(catcher.rangePointers[0], &range);

    COpenTxEvent bare(CContentId(0, "x"));
    EXPECT_EQ(bare.GetType(), 16600);
    EXPECT_EQ(bare.GetCode(), 1);
    EXPECT_TRUE(bare.GetFlag());
    EXPECT_EQ(bare.GetRange(), nullptr);
    EXPECT_FALSE(bare.bSelect);
    EXPECT_TRUE(bare.GetText().empty());
}

// A second opener leaves the first producer's registration alone.
TEST(ContentRequestTest, SecondOpenerKeepsTheFirstRegistration)
{
    // Both openers are alive when the bus is asked, so the answer tells which of the two
    // registrations for the same key won.
    CPubAnnoOpener first;
    CPubAnnoOpener second;
    EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(16600, 1)), &first);
}

TEST(ContentRequestTest, OpenPaneItemCarriesIdAndType)
{
    Catcher catcher;
    // A minimal producer: it only supplies a name, and Fire alone brings the event to the
    // subscriber.
    class Sender : public CEventProducer {
    public:
        std::string ProducerName() const override { return "Sender"; }
    } sender;
    COpenPaneItemEvent event(CContentId(0, "doc"), CPubDataTypes::Document);
    EXPECT_EQ(event.GetType(), 25100);
    EXPECT_EQ(event.GetCode(), 21);
    // The event is a local that is read again below, so delivery must not take ownership of it.
    sender.Fire(&event);
    // Comparing the whole vector also proves that the event arrived exactly once.
    EXPECT_EQ(catcher.paneTypes, std::vector<int32_t>{1});
    EXPECT_EQ(event.GetContentId().GetGuid(), "doc");
}

}  // namespace
