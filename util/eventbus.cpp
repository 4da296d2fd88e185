// The event bus.
#include "util/eventbus.h"

#include "base/instanceslot.h"
#include "util/threadcheck.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

// ---------------------------------------------------------------- CDrxEvent

CDrxEvent::CDrxEvent(int32_t type, int32_t code) : m_nType(type), m_nCode(code) {}

CDrxEvent::CDrxEvent(const CDrxEvent& other)
    : m_nType(other.m_nType), m_nCode(other.m_nCode), m_bFlag(other.m_bFlag)
{
    std::memcpy(m_szText, other.m_szText, sizeof m_szText);
}

CDrxEvent& CDrxEvent::operator=(const CDrxEvent& other)
{
    if (this != &other) {
        m_nType = other.m_nType;
        m_nCode = other.m_nCode;
        m_bFlag = other.m_bFlag;
        std::memcpy(m_szText, other.m_szText, sizeof m_szText);
    }
    return *this;
}

CDrxEvent::~CDrxEvent() = default;

std::unique_ptr<CDrxEvent> CDrxEvent::Clone() const
{
    // Deliberately the plain base: only the shared fields travel.
    auto clone = std::make_unique<CDrxEvent>(m_nType, m_nCode);
    clone->m_bFlag = m_bFlag;
    std::memcpy(clone->m_szText, m_szText, sizeof m_szText);
    return clone;
}

void CDrxEvent::SetText(std::string_view text)
{
    const size_t n = std::min(text.size(), kTextCapacity - 1);
    std::memcpy(m_szText, text.data(), n);
    m_szText[n] = '\0';
}

int32_t CDrxEvent::MakeKey(int32_t type, int32_t code)
{
    // 32-bit signed addition that wraps instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(type) + static_cast<uint32_t>(code));
}

int32_t CDrxEvent::GetKey() const { return MakeKey(m_nType, m_nCode); }

// ---------------------------------------------------------------- priorities

int ClampPriority(int priority)
{
    if (priority < 0)
        return 0;
    if (priority >= CEventBus::kPriorityCount)
        return CEventBus::kPriorityCount - 1;
    return priority;
}

// ---------------------------------------------------------------- CEventBus

namespace {

TInstanceSlot<CEventBus>& Slot()
{
    static TInstanceSlot<CEventBus> slot;
    return slot;
}

}  // namespace

CEventBus::CEventBus() = default;
CEventBus::~CEventBus() = default;

CEventBus* CEventBus::Instance()
{
    QV_ASSERT_ONE_THREAD();
    return Slot().GetOrMake([] { return std::unique_ptr<CEventBus>(new CEventBus()); });
}

CEventBus* CEventBus::ExistingInstance() { return Slot().Get(); }

void CEventBus::DestroyInstance()
{
    Slot().Destroy();
}

void CEventBus::AddConsumer(int32_t key, CEventConsumer* consumer, int priority,
                            const CEventConsumer::EventHandler* handler)
{
    priority = ClampPriority(priority);
    if (std::find(m_activePriorities.begin(), m_activePriorities.end(), priority) ==
        m_activePriorities.end()) {
        m_activePriorities.push_back(priority);
        std::sort(m_activePriorities.begin(), m_activePriorities.end());
    }
    // multimap::insert places an equal key after the existing ones.
    m_buckets[priority].insert(Bucket::value_type(key, Entry{consumer, handler}));
    m_subscribedAt[consumer].emplace_back(priority, key);
    ++m_changes;
}

void CEventBus::RemoveConsumer(const CEventConsumer* consumer)
{
    const auto found = m_subscribedAt.find(consumer);
    if (found == m_subscribedAt.end())
        return;
    for (const auto& [priority, key] : found->second) {
        Bucket& bucket = m_buckets[priority];
        auto [it, last] = bucket.equal_range(key);
        while (it != last) {
            if (it->second.consumer == consumer)
                it = bucket.erase(it);
            else
                ++it;
        }
    }
    m_subscribedAt.erase(found);
    ++m_changes;
}

bool CEventBus::AddProducer(int32_t key, CEventProducer* producer)
{
    return m_producers.emplace(key, producer).second;
}

void CEventBus::RemoveProducer(const CEventProducer* producer)
{
    for (auto it = m_producers.begin(); it != m_producers.end();) {
        if (it->second == producer)
            it = m_producers.erase(it);
        else
            ++it;
    }
}

CEventProducer* CEventBus::FindProducer(int32_t key) const
{
    const auto it = m_producers.find(key);
    return it == m_producers.end() ? nullptr : it->second;
}

size_t CEventBus::CountSubscriptions(const CEventConsumer* consumer) const
{
    size_t count = 0;
    for (const Bucket& bucket : m_buckets)
        for (const auto& entry : bucket)
            if (entry.second.consumer == consumer)
                ++count;
    return count;
}

void CEventBus::Dispatch(CDrxEvent* event)
{
    if (!event)
        return;
    struct Depth {
        CEventBus& bus;
        explicit Depth(CEventBus& b) : bus(b) { ++bus.m_dispatchDepth; }
        ~Depth()
        {
            if (--bus.m_dispatchDepth > 0)
                return;
            // An action may fire again and leave more behind.
            while (!bus.m_atDispatchEnd.empty()) {
                std::vector<std::function<void()>> actions = std::move(bus.m_atDispatchEnd);
                bus.m_atDispatchEnd.clear();
                for (auto& action : actions)
                    action();
            }
        }
    } depth(*this);
    // A copy: a priority first used during this delivery is not visited.
    const std::vector<int> priorities = m_activePriorities;
    for (int priority : priorities)
        DeliverToBucket(m_buckets[priority], event);
}

void CEventBus::WhenDispatchEnds(std::function<void()> action)
{
    if (m_dispatchDepth > 0)
        m_atDispatchEnd.push_back(std::move(action));
    else
        action();
}

void CEventBus::DeliverToBucket(Bucket& bucket, CDrxEvent* event)
{
    const int32_t key = event->GetKey();
    auto [first, last] = bucket.equal_range(key);
    if (first == last)
        return;

    // The snapshot: receivers not ignoring events when the bucket is reached.
    std::vector<Entry> snapshot;
    for (auto it = first; it != last; ++it)
        if (!it->second.consumer->IsIgnoringEvents())
            snapshot.push_back(it->second);

    // Still subscribed? An earlier receiver may have removed (or destroyed)
    // one; the pointers are only compared, never followed, until the entry
    // is found in the bucket again. The bucket is read again only after it
    // changed, not once for every receiver.
    const auto hash = [](const Entry& e) {
        return std::hash<const void*>()(e.consumer) ^ (std::hash<const void*>()(e.handler) << 1);
    };
    std::unordered_set<Entry, decltype(hash)> present(0, hash);
    uint64_t seen = m_changes;
    bool changed = false;
    for (const Entry& entry : snapshot) {
        if (m_changes != seen) {
            present.clear();
            auto [runFirst, runLast] = bucket.equal_range(key);
            for (auto it = runFirst; it != runLast; ++it)
                present.insert(it->second);
            seen = m_changes;
            changed = true;
        }
        if (changed && present.count(entry) == 0)
            continue;
        if (entry.handler != nullptr)
            (*entry.handler)(*event);
        else
            entry.consumer->Consume(event);
    }
}

// ---------------------------------------------------------------- CEventConsumer

CEventConsumer::CEventConsumer() = default;

CEventConsumer::~CEventConsumer() { UnsubscribeAll(); }

void CEventConsumer::Consume(CDrxEvent*) {}

bool CEventConsumer::Subscribe(int32_t type, int32_t code)
{
    return SubscribeWithPriority(type, code, CEventBus::kDefaultPriority);
}

bool CEventConsumer::SubscribeWithPriority(int32_t type, int32_t code, int priority)
{
    CEventBus::Instance()->AddConsumer(CDrxEvent::MakeKey(type, code), this, priority);
    return true;
}

bool CEventConsumer::SubscribeHandler(int32_t type, int32_t code, int priority, EventHandler handler)
{
    m_handlers.push_back(std::make_unique<EventHandler>(std::move(handler)));
    CEventBus::Instance()->AddConsumer(CDrxEvent::MakeKey(type, code), this, priority, m_handlers.back().get());
    return true;
}

void CEventConsumer::UnsubscribeAll()
{
    if (CEventBus* bus = CEventBus::ExistingInstance())
        bus->RemoveConsumer(this);
}

// ---------------------------------------------------------------- CEventProducer

CEventProducer::CEventProducer() = default;

CEventProducer::~CEventProducer() { UnregisterAll(); }

bool CEventProducer::RegisterEvent(int32_t type, int32_t code)
{
    CEventBus::Instance()->AddProducer(CDrxEvent::MakeKey(type, code), this);
    return true;
}

bool CEventProducer::IsEventRegistered(int32_t type, int32_t code) const
{
    return CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(type, code)) != nullptr;
}

void CEventProducer::UnregisterAll()
{
    if (CEventBus* bus = CEventBus::ExistingInstance())
        bus->RemoveProducer(this);
}

void CEventProducer::Fire(CDrxEvent* event)
{
    if (m_bMuted || !event)
        return;
    CEventBus::Instance()->Dispatch(event);
}

void CEventProducer::FireSimple(int32_t type, int32_t code)
{
    CDrxEvent event(type, code);
    Fire(&event);
}
