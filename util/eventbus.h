// The event bus: the one channel by which the parts of a
// program tell each other what happened. Senders derive from
// CEventProducer, receivers from CEventConsumer, and everything sent is a
// CDrxEvent or a subclass of it.
//
// Delivery is synchronous on the sender's thread: Fire returns after every
// subscribed receiver has handled the event. Receivers are called priority
// 0 first and 9 last (default 5); within one priority in the order of their
// subscription; a consumer subscribed twice is called twice. One producer is
// recorded per (type, code); registering is informative only (Fire does not
// need it). A muted producer's Fire delivers nothing; a consumer whose
// ignore flag is set is left out of every delivery.
//
// Re-entrancy: a receiver may Fire, subscribe and unsubscribe (itself or
// others, or destroy itself) while it is being called. Each priority
// bucket's receivers are taken as a snapshot when the bucket is reached; a
// receiver removed before its turn is skipped; one subscribed during a
// delivery is called only when its bucket had not been reached yet.
//
// Ownership: the bus holds plain pointers and owns none of the producers,
// consumers or events; the destructors of CEventProducer and CEventConsumer
// take their objects off the bus. The caller of Fire keeps the event, which
// lives only for the call; a receiver that needs it later keeps a Clone.
//
// Lifecycle: one bus per deliverable (this library is linked statically
// into each), made on first use (CEventBus::Instance) and deleted by
// CEventBus::DestroyInstance, which the program calls at shut-down after its
// managers and controllers are gone; one left at process exit is left alone
// (base/instanceslot.h). Taking an object off the bus never creates one.
// The case library exports its bus's classes (QVUTIL_EXPORT), so that a
// host linked to it alone sends and hears on that library's bus.
//
// Threads: single-threaded, the user-interface thread only; no lock. Every
// build stops the program when Instance is called from another thread than
// its first call's.
// Failures: nothing fails visibly; an exception thrown by a receiver's
// Consume or handler passes through the bus to the sender.
//
// Typed subscriptions: Subscribe<TEvent>(handler) names the event class
// instead of its numbers; the class gives its type (TEvent::kType) and,
// when it is sent with one code only, its code (TEvent::kCode). The
// handler takes a TEvent& and is called in place of Consume; an event sent
// under the key that is not a TEvent is not handed to it. It keeps the
// priority, order and re-entrancy rules above, and goes with the consumer
// (UnsubscribeAll, the destructor).
#pragma once

#include "util/qvutil_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The one table of event numbers: every type and code the code sends or
// subscribes to is named here and used by its name elsewhere
// (scripts/check-event-numbers holds the rule). Type numbers are multiples
// of 100; codes stay below 100.
namespace DrxEventType {
inline constexpr int32_t kSimpleWordIndexControl = 300;
inline constexpr int32_t kIssueRemoval = 400;           // the host drops an issue
inline constexpr int32_t kAnnotation = 1100;
inline constexpr int32_t kIssueRetain = 1900;           // the host's issue choice
inline constexpr int32_t kCaseDatabase = 3000;          // the case database as a whole
inline constexpr int32_t kDataUtility = 3900;
inline constexpr int32_t kCaseTableBase = 4000;         // + 100 x the case table's index
inline constexpr int32_t kApplicationManager = 7700;
inline constexpr int32_t kProjectManager = 7800;
inline constexpr int32_t kTranscriptController = 8100;
inline constexpr int32_t kDocumentController = 8200;
inline constexpr int32_t kDataGroup = 8300;
inline constexpr int32_t kAnnotationController = 8400;
inline constexpr int32_t kTranscriptImport = 8600;      // transcript import and update steps
inline constexpr int32_t kRealTime = 8800;
inline constexpr int32_t kResearchController = 9000;
inline constexpr int32_t kRealTimeMessaging = 9100;
inline constexpr int32_t kSimpleWordIndexManager = 9200;
inline constexpr int32_t kWordIndex = 9200;             // the case library's word index, same number
inline constexpr int32_t kReport = 9300;
inline constexpr int32_t kOptionsController = 9400;
inline constexpr int32_t kKeyFactController = 9500;
inline constexpr int32_t kOCRUI = 9600;
inline constexpr int32_t kCharacterController = 9700;
inline constexpr int32_t kCaseInformation = 9800;
inline constexpr int32_t kPleadingController = 9900;
inline constexpr int32_t kFullTextSearch = 10100;
inline constexpr int32_t kSummaryController = 10500;
inline constexpr int32_t kOutline = 10600;
inline constexpr int32_t kSmartTag = 10900;
inline constexpr int32_t kCharacterAlias = 11000;
inline constexpr int32_t kTheme = 12100;
inline constexpr int32_t kOtherSetup12200 = 12200;      // setups of other parts the theme manager saves on;
inline constexpr int32_t kOtherSetup12700 = 12700;      // only their numbers are known
inline constexpr int32_t kImportWizard = 12900;
// The page-setup sheets: a setup applied (code 13) or its sheet closed (22).
inline constexpr int32_t kPageSetupFullSize = 14100;   // full-sized transcript kinds
inline constexpr int32_t kPageSetupCondensed = 14200;  // condensed kinds
inline constexpr int32_t kPageSetupWordIndex = 14300;
inline constexpr int32_t kPageSetupDictionary = 14400;  // the dictionary report
inline constexpr int32_t kPageSetupErrataSheet = 14500;
inline constexpr int32_t kPageSetupCoverPage = 14600;
inline constexpr int32_t kOtherSetup14800 = 14800;
inline constexpr int32_t kPageSetupWordIndex2 = 15200;  // the word index in its second form
inline constexpr int32_t kPageSetupPrintType24 = 15500; // the setup a preview of print type 24 asks for
inline constexpr int32_t kTabPage = 16000;
inline constexpr int32_t kTxPageCaption = 16300;
inline constexpr int32_t kTxZoom = 16400;
inline constexpr int32_t kOpenTranscript = 16600;
inline constexpr int32_t kHistoricalVideo = 17100;
inline constexpr int32_t kIssue = 17200;
inline constexpr int32_t kAutoTag = 17400;
inline constexpr int32_t kQuillmarkUpdate = 17500;     // from the host
inline constexpr int32_t kHostTick = 20100;
inline constexpr int32_t kBundle = 25000;
inline constexpr int32_t kNavigationPane = 25100;
inline constexpr int32_t kLink = 25200;
inline constexpr int32_t kBundleDocument = 25300;
inline constexpr int32_t kBundleTranscript = 25400;
inline constexpr int32_t kItemCloser = 25500;
inline constexpr int32_t kMediaSync = 25600;
inline constexpr int32_t kAddTranscript = 25700;
inline constexpr int32_t kViewerSelection = 25800;
}  // namespace DrxEventType

// The codes. One number means much the same under every type; where a type
// gives a number its own sense, the type's class or namespace names it from
// these.
namespace DrxEventCode {
inline constexpr int32_t kActivate = 1;       // a panel activated; open at a place; the current item changed
inline constexpr int32_t kSelect = 2;         // a tab page or text selected
inline constexpr int32_t kSelectionCleared = 3;
inline constexpr int32_t kReorder = 4;        // an order or a choice changed
inline constexpr int32_t kBeforeDelete = 8;
inline constexpr int32_t kDeleted = 9;
inline constexpr int32_t kBeforeAdd = 10;     // also: a request of a link or an exhibit
inline constexpr int32_t kAdded = 11;
inline constexpr int32_t kBeforeChange = 12;  // also: a removal request
inline constexpr int32_t kChanged = 13;
inline constexpr int32_t kUpdated = 16;
inline constexpr int32_t kSaved = 18;
inline constexpr int32_t kBegins = 19;
inline constexpr int32_t kEnds = 20;
inline constexpr int32_t kOpen = 21;          // opened, or a request to open
inline constexpr int32_t kClose = 22;         // closed, or about to close
inline constexpr int32_t kCancel = 23;
inline constexpr int32_t kAboutToClose = 24;
inline constexpr int32_t kClosing = 28;
inline constexpr int32_t kRegistered = 33;
inline constexpr int32_t kSessionEnded = 34;
inline constexpr int32_t kNotify = 37;        // the one code of many types: something changed
inline constexpr int32_t kSeveralRemoved = 39;
inline constexpr int32_t kSeveralAdded = 41;
inline constexpr int32_t kCode43 = 43;       // a smart-tag code the report controller hears; nothing here sends it
inline constexpr int32_t kContentUpdated = 47;  // a content controller's item updated, beside 13
// Every code is below this.
inline constexpr int32_t kLimit = 100;
}  // namespace DrxEventCode

// The priority of a subscription that names none.
inline constexpr int kDefaultEventPriority = 5;

// What is sent: a type number, a code, a yes/no flag (true when made) and a
// text of fixed capacity 260 (at most 259 characters, Windows-1252 bytes;
// longer texts are cut). Subclasses add their own members; receivers
// recognise them with dynamic_cast.
class QVUTIL_EXPORT CDrxEvent {
public:
    static constexpr size_t kTextCapacity = 260;

    CDrxEvent(int32_t type, int32_t code);
    CDrxEvent(const CDrxEvent& other);
    CDrxEvent& operator=(const CDrxEvent& other);
    virtual ~CDrxEvent();

    // A new plain CDrxEvent with the same type, code, flag and text (also
    // for a subclass: no subclass overrides it).
    virtual std::unique_ptr<CDrxEvent> Clone() const;

    int32_t GetType() const { return m_nType; }
    int32_t GetCode() const { return m_nCode; }
    void SetType(int32_t type) { m_nType = type; }
    void SetCode(int32_t code) { m_nCode = code; }
    bool GetFlag() const { return m_bFlag; }
    void SetFlag(bool flag) { m_bFlag = flag; }
    // The text (Windows-1252 bytes).
    std::string GetText() const { return std::string(m_szText); }
    // Cut to kTextCapacity - 1 bytes.
    void SetText(std::string_view text);

    // The event key: type + code as 32-bit signed numbers (wrapping).
    int32_t GetKey() const;
    static int32_t MakeKey(int32_t type, int32_t code);

private:
    int32_t m_nType;
    int32_t m_nCode;
    bool m_bFlag = true;
    char m_szText[kTextCapacity] = {};
};

// Base of every receiver.
class QVUTIL_EXPORT CEventConsumer {
public:
    CEventConsumer();
    CEventConsumer(const CEventConsumer&) = delete;
    CEventConsumer& operator=(const CEventConsumer&) = delete;
    // Takes the consumer out of every subscription.
    virtual ~CEventConsumer();

    // The event lives only for the call. The base ignores it.
    virtual void Consume(CDrxEvent* event);
    // The receiver's name.
    virtual std::string ConsumerName() const = 0;

    // At priority 5. Always true.
    bool Subscribe(int32_t type, int32_t code);
    // priority goes through ClampPriority; an entry is added after the
    // entries of the same event at that priority, with no check for one
    // already there (twice subscribed, twice called). Always true.
    bool SubscribeWithPriority(int32_t type, int32_t code, int priority);
    // Removes every entry of this consumer from every priority, typed or
    // not.
    void UnsubscribeAll();

    // The typed subscriptions (see the top of this file). handler is
    // callable with a TEvent&. Always true.
    template <class TEvent, class Handler>
    bool Subscribe(Handler handler, int priority = kDefaultEventPriority)
    {
        return Subscribe<TEvent>(TEvent::kCode, std::move(handler), priority);
    }
    // For a class sent with several codes: the one code handled here.
    template <class TEvent, class Handler>
    bool Subscribe(int32_t code, Handler handler, int priority = kDefaultEventPriority)
    {
        static_assert(std::is_base_of_v<CDrxEvent, TEvent>, "an event class derives from CDrxEvent");
        return SubscribeHandler(TEvent::kType, code, priority, [handler = std::move(handler)](CDrxEvent& event) {
            if (auto* typed = dynamic_cast<TEvent*>(&event))
                handler(*typed);
        });
    }

    // A handler of one key, held by its consumer.
    using EventHandler = std::function<void(CDrxEvent&)>;

    // While set, the consumer is left out of every delivery (false at
    // construction).
    bool IsIgnoringEvents() const { return m_bIgnoreEvents; }
    void SetIgnoringEvents(bool ignore) { m_bIgnoreEvents = ignore; }

private:
    bool SubscribeHandler(int32_t type, int32_t code, int priority, EventHandler handler);

    bool m_bIgnoreEvents = false;
    // Owned here, pointed to by the bus's entries; never removed before
    // the consumer goes, so an entry never outlives its handler.
    std::vector<std::unique_ptr<EventHandler>> m_handlers;
};

// Base of every sender.
class QVUTIL_EXPORT CEventProducer {
public:
    CEventProducer();
    CEventProducer(const CEventProducer&) = delete;
    CEventProducer& operator=(const CEventProducer&) = delete;
    // Removes this producer's registrations.
    virtual ~CEventProducer();

    // The sender's name.
    virtual std::string ProducerName() const = 0;

    // Records this producer for the event unless one is recorded already
    // (the first stays). Always true. Informative only.
    bool RegisterEvent(int32_t type, int32_t code);
    // True when any producer is recorded for the event.
    bool IsEventRegistered(int32_t type, int32_t code) const;
    // Removes every registration whose producer is this one.
    void UnregisterAll();

    // Nothing while muted; else the bus delivers the event. The caller
    // keeps the event.
    void Fire(CDrxEvent* event);
    // Fires a plain CDrxEvent (flag true, empty text) built on the stack.
    void FireSimple(int32_t type, int32_t code);

    bool IsMuted() const { return m_bMuted; }
    void SetMuted(bool muted) { m_bMuted = muted; }

private:
    bool m_bMuted = false;
};

// Values below 0 become 0, values of 10 or more become 9.
QVUTIL_EXPORT int ClampPriority(int priority);

// The bus itself: ten priority buckets, the producer map and the list of
// active priorities.
class QVUTIL_EXPORT CEventBus {
public:
    static constexpr int kPriorityCount = 10;
    static constexpr int kDefaultPriority = kDefaultEventPriority;

    // The bus, made on the first call.
    static CEventBus* Instance();
    // The bus when one exists, else none (never creates one).
    static CEventBus* ExistingInstance();
    // Frees the bus; a later Instance makes a fresh, empty one. Not to be
    // called during a delivery.
    static void DestroyInstance();

    CEventBus(const CEventBus&) = delete;
    CEventBus& operator=(const CEventBus&) = delete;
    virtual ~CEventBus();

    // Every active priority in ascending order, each bucket through
    // DeliverToBucket. Priorities first used during the delivery are not
    // visited.
    void Dispatch(CDrxEvent* event);

    // Whether a delivery is under way (receivers are being called).
    bool IsDispatching() const { return m_dispatchDepth > 0; }
    // Runs action when the delivery under way ends (the outermost Dispatch
    // returns, normally or by an exception), or at once when none is. For
    // objects a receiver takes away that receivers further up the stack may
    // still be using. The action must not throw.
    void WhenDispatchEnds(std::function<void()> action);

    // handler (may be null: the consumer's Consume) stays the consumer's.
    void AddConsumer(int32_t key, CEventConsumer* consumer, int priority,
                     const CEventConsumer::EventHandler* handler = nullptr);
    void RemoveConsumer(const CEventConsumer* consumer);
    // False when a producer is recorded for the key already.
    bool AddProducer(int32_t key, CEventProducer* producer);
    void RemoveProducer(const CEventProducer* producer);
    // The recorded producer of the key, or none.
    CEventProducer* FindProducer(int32_t key) const;

    // Every priority that ever received a subscription, ascending.
    const std::vector<int>& ActivePriorities() const { return m_activePriorities; }
    // The number of entries of the consumer (all priorities, all events).
    size_t CountSubscriptions(const CEventConsumer* consumer) const;

private:
    struct Entry {
        CEventConsumer* consumer;
        const CEventConsumer::EventHandler* handler;  // null: Consume
        bool operator==(const Entry&) const = default;
    };
    using Bucket = std::multimap<int32_t, Entry>;

    CEventBus();
    void DeliverToBucket(Bucket& bucket, CDrxEvent* event);

    Bucket m_buckets[kPriorityCount];
    // Where each consumer is subscribed (priority, key), so that its removal
    // visits only those entries; and a count of changes to the buckets, so
    // that a delivery looks its receivers up again only after one.
    std::unordered_map<const CEventConsumer*, std::vector<std::pair<int, int32_t>>> m_subscribedAt;
    uint64_t m_changes = 0;
    std::map<int32_t, CEventProducer*> m_producers;
    std::vector<int> m_activePriorities;
    int m_dispatchDepth = 0;
    std::vector<std::function<void()>> m_atDispatchEnd;
};
