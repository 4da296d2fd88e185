/*
 * Connects the current profile's feed to a transcript and drives it from a timer. OpenConnection
 * opens a feed and makes it current; each tick then asks it to process input, and an SReconnect
 * thrown from there closes it and opens again on the transcript the request names. CloseConnection
 * leaves the feed object in the map for the next open. The manager owns the feeds in the map and
 * the cipher, while m_current only points at a feed.
 */
#include "caselib/realtime/catmgr.h"

#include "base/sdlogger.h"
#include "caselib/realtime/catcipher.h"
#include "caselib/realtime/connectprofile.h"
#include "foundation/wsockmgr.h"

#include <cstdio>
#include <new>

CatSystemMgrClass::CatSystemMgrClass(LConnectProfileSet* profiles) : m_profiles(profiles) {}

CatSystemMgrClass::~CatSystemMgrClass()
{
    LCatEntryMgr::DeleteInstance();
    delete m_cipher;
    m_cipher = nullptr;
    // Stopped before the feeds are deleted, so that no tick can reach one of them.
    KillTimer();
    DeleteWinsockManager();
    for (auto& [id, feed] : m_feeds)
        delete feed;
    m_feeds.clear();
}

void CatSystemMgrClass::KillTimer()
{
    if (m_timerId != 0 && GetCatFeedHost().killTimer)
        GetCatFeedHost().killTimer(m_timerId);
    m_timerId = 0;
}

bool CatSystemMgrClass::Init()
{
    if (m_initialised)
        return true;
    delete m_cipher;
    m_cipher = nullptr;
    // The timer id outlives a failed Init, so a second try does not start a second timer.
    if (GetCatFeedHost().startTimer && m_timerId == 0)
        m_timerId = GetCatFeedHost().startTimer(kTickMs, [this] { TimerMsg(); });
    m_cipher = new (std::nothrow) InternetCatEncryptorClass();
    if (!m_cipher || !m_cipher->IsReady())
        return false;
    m_initialised = 1;
    m_idleCount = 0;
    return true;
}

void CatSystemMgrClass::DeInit()
{
    if (!m_initialised)
        return;
    KillTimer();
    delete m_cipher;
    m_cipher = nullptr;
    if (m_current) {
        m_current->Close();
        m_current = nullptr;
    }
    for (auto& [id, feed] : m_feeds)
        delete feed;
    m_feeds.clear();
    m_initialised = 0;
    m_idleCount = 0;
}

LCatSystem* CatSystemMgrClass::GetCatSystem(int32_t id)
{
    if (m_current && m_current->GetId() == id)
        return m_current;
    auto it = m_feeds.find(id);
    if (it != m_feeds.end())
        return it->second;
    LCatSystem* feed = id == 2 ? MakeInternetCatSystem(this) : MakeLocalCatSystem(id);
    // A null is kept too: an id that has no feed, such as 20, is tried once and from then on found
    // as null.
    m_feeds[id] = feed;
    return feed;
}

void CatSystemMgrClass::AdoptCatSystem(int32_t id, LCatSystem* feed)
{
    LCatSystem*& slot = m_feeds[id];
    if (slot && slot != feed) {
        // Closed before it is deleted, or m_current would go on pointing at a freed feed.
        if (slot == m_current)
            CloseConnection();
        delete slot;
    }
    slot = feed;
}

bool CatSystemMgrClass::OpenConnection(CTranscriptFileQVRT* transcript)
{
    LConnectProfile* profile = m_profiles ? m_profiles->GetCurrentProfile() : nullptr;
    if (!profile)
        return false;
    LCatSystem* feed = GetCatSystem(profile->m_catSystemId);
    if (!feed)
        return false;
    if (!feed->Open(profile, transcript)) {
        feed->Close();
        return false;
    }
    if (transcript) {
        transcript->SetHold(false);
        transcript->SetLinesPerPage(profile->m_linesPerPage);
    }
    // Set only after a successful open, so the timer does not drive a feed that failed to open.
    m_current = feed;
    return true;
}

void CatSystemMgrClass::CloseConnection()
{
    SDLOG_DEBUG("CatSystemMgrClass::CloseConnection Start");
    if (!m_current)
        return;
    CTranscriptFileQVRT* transcript = m_current->GetTranscript();
    LCatSystem* feed = m_current;
    // Cleared first: a feed's close may ask the manager to close again.
    m_current = nullptr;
    feed->Close();
    // Lines arriving while no feed runs wait in the hold queue.
    if (transcript)
        transcript->SetHold(true);
}

void CatSystemMgrClass::TimerMsg()
{
    if (!m_current)
        return;
    CTranscriptFileQVRT* transcript = m_current->GetTranscript();
    if (!transcript) {
        SDLOG_ERROR("Bad realtime transcript file pointer!");
        return;
    }
    try {
        if (!m_current->ProcessInput()) {
            // The count has to pass 30, so the flush comes on the 31st idle tick in a row, about
            // 15.5 seconds in, and again after 31 more.
            if (++m_idleCount > kIdleFlushTicks) {
                transcript->Flush();
                m_idleCount = 0;
            }
        } else {
            m_idleCount = 0;
        }
    } catch (const SReconnect& request) {
        SDLOG_ERROR("CatSystemMgrClass::TimerMsg Reconnect exception");
        Reconnect(request);
    }
}

void CatSystemMgrClass::Reconnect(const SReconnect& request)
{
    // Taken first, since CloseConnection clears m_current.
    LCatSystem* feed = m_current;
    CloseConnection();
    if (request.ask) {
        const std::string path = request.transcript ? request.transcript->GetPath() : std::string();
        const std::string prompt =
            "This realtime transcript stream was connected to the existing transcript '" + path +
            "'\r\n\r\nYou have two options:\r\n   - Reconnect the stream to the existing transcript, or\r\n"
            "   - Delete the existing transcript and then connect to a new transcript.\r\n\r\n"
            "Do you want Quovella to reconnect the stream to the existing transcript?";
        // A no leaves the stream closed; so does a host that gave no hook for questions.
        if (!CatFeedAsk(prompt, CatIcon::kWarning))
            return;
    }
    if (feed && feed->GetId() == 2) {
        MarkDepositionKnown(feed);
        if (GetCatFeedHost().rejoinSession)
            GetCatFeedHost().rejoinSession(request.depositionId);
    }
    OpenConnection(request.transcript);
}

void CatSystemMgrClass::LogInternetPacket(const char* packet, uint32_t addressNetworkOrder, uint16_t port)
{
    if (!SDLoggingAtLevel(0))
        return;
    // In network order the address's first byte comes first in memory, so reading the bytes in
    // turn gives the dotted form on any machine.
    const auto* a = reinterpret_cast<const uint8_t*>(&addressNetworkOrder);
    char head[128];
    // Only the head has a fixed size; the packet text is joined on as a string and is not cut.
    std::snprintf(head, sizeof head, "CatSystemMgrClass::LogInternetPacket %s address %u.%u.%u.%u port %u ",
                  "recv data packet", a[0], a[1], a[2], a[3], static_cast<unsigned>(port));
    SDLOG_DEBUG(std::string(head) + (packet ? packet : ""));
}
