// CatSystemMgrClass: the one manager of the direct CAT feeds. It keeps one
// feed per CAT system id, opens the feed the current connection profile
// names into the running session's transcript, drives it from a 500 ms
// timer on the user-interface thread and closes it.
//
// Threads: the user-interface thread only; it takes no lock of its own.
#pragma once

#include "caselib/realtime/catsystem.h"
#include "foundation/lident.h"

#include <cstdint>
#include <map>
#include <memory>

class LConnectProfileSet;
class EncryptorClass;

// A request to reconnect a feed to a transcript that already exists, thrown
// by a feed or server component while the timer processes input.
struct SReconnect {
    CTranscriptFileQVRT* transcript = nullptr;
    uint8_t ask = 0;
    QVFC::LIdent depositionId;
};

class CatSystemMgrClass;
// The internet feed (internetcat.cpp): made for id 2, and marked as knowing
// its deposition when a reconnect request reopens it.
LCatSystem* MakeInternetCatSystem(CatSystemMgrClass* manager);
void MarkDepositionKnown(LCatSystem* internetFeed);

class CatSystemMgrClass {
public:
    // Idle ticks after which the transcript's text file is flushed.
    static constexpr int32_t kIdleFlushTicks = 30;
    static constexpr uint32_t kTickMs = 500;

    explicit CatSystemMgrClass(LConnectProfileSet* profiles);
    CatSystemMgrClass(const CatSystemMgrClass&) = delete;
    CatSystemMgrClass& operator=(const CatSystemMgrClass&) = delete;
    ~CatSystemMgrClass();

    bool Init();
    void DeInit();
    // The current feed when it has the id, else the kept one, else a new
    // one (kept also when none could be made).
    LCatSystem* GetCatSystem(int32_t id);
    // Takes a feed of the host's own for an id (a kept one is deleted).
    void AdoptCatSystem(int32_t id, LCatSystem* feed);
    bool OpenConnection(CTranscriptFileQVRT* transcript);
    void CloseConnection();
    // One timer tick.
    void TimerMsg();
    static void LogInternetPacket(const char* packet, uint32_t addressNetworkOrder, uint16_t port);

    LCatSystem* GetCurrent() const { return m_current; }
    bool IsConnected() const { return m_current != nullptr; }
    EncryptorClass* GetCipher() const { return m_cipher; }
    int32_t GetIdleCount() const { return m_idleCount; }
    bool IsInitialised() const { return m_initialised != 0; }

private:
    void KillTimer();
    void Reconnect(const SReconnect& request);

    LConnectProfileSet* m_profiles;
    LCatSystem* m_current = nullptr;
    EncryptorClass* m_cipher = nullptr;
    uint8_t m_initialised = 0;
    int32_t m_idleCount = 0;
    uint32_t m_timerId = 0;
    std::map<int32_t, LCatSystem*> m_feeds;
};
