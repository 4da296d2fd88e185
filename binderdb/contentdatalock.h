// Content locks: who is using a case item (above all a transcript that a
// realtime session may still be writing) and how. A lock is a row of the
// case table ContentLocks naming the content, the kind of lock, its owner and
// an expiry time (UTC); the owner renews it on a timer thread, and a row
// whose expiry has passed counts as abandoned: the next request for that
// content removes it. Every grant is decided by one batch in one
// transaction on the server, serialised per content across connections, so
// two owners can never both hold conflicting locks.
//
// The owner is one GUID text per user, kept in the setting
// "ContentDataLockOwner" of the key "ContentLocks" and shared by every lock
// object (and every process of that user).
//
// Threads: requests come from the owner's thread; renewals run on the lock's
// timer thread with the database of usage type 2, a connection of its own
// that the first grant asks for on the owner's thread before the timer
// starts (the instance manager makes instances on that thread only). The
// renewal uses nothing else: never the owner's connection, whose open
// transaction and transaction level belong to the owner's thread. The
// renewals of every lock share that one connection and take turns on it;
// the object serialises its own renewal with its requests. The renewal
// database must outlive the lock's held state: release the lock (or destroy
// the object) before the case's instances close. Failures: requests answer false
// (a failed batch is logged and leaves the held flag as it was); UnlockContent
// throws CSDException* for another content's id.
#pragma once

#include "foundation/ltimer.h"
#include "util/settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CSandorianDB;
namespace ObjReg {
class CObjectRegistry;
}

namespace BinderDBLockRequirements {
enum EAccessLock : int32_t { eNoAccess = 0, eReadOnly = 1, eReadWrite = 2, eExclusive = 3 };
}

// The batches of the locks: 1016 exclusive, 1017 read-write, 1018 read,
// 1019 release, 1026 the owner's test. Registered on first use of a lock;
// callers that run them otherwise call this first.
void RegisterContentLockBatches();

class CContentDataLock : public QVFC::LTimer, public CDrxSettings {
public:
    // The case database for a usage type (0 the owner's, 2 the renewals'),
    // or null when there is none.
    using DatabaseFinder = std::function<CSandorianDB*(int32_t usage)>;

    // The finder for a lock on a case database its caller holds: db for the
    // owner's usage; for another usage, the connection of that number of
    // the instance manager registered in registry when that manager's open
    // case is db (a remote-access case answers db itself); else none, so
    // that a renewal never runs on db's own connection.
    static DatabaseFinder CaseDatabases(CSandorianDB* db, std::shared_ptr<ObjReg::CObjectRegistry> registry);

    // Called before the case database connections are closed (a lock's
    // renewal connection among them): returns once no renewal is under way,
    // and a lock granted before it renews no more.
    static void RenewalConnectionsClosing();

    CContentDataLock(DatabaseFinder databases, int32_t contentId, int32_t contentType, int32_t renewalSeconds,
                     int32_t durationMinutes);
    // Stops the renewals and releases a lock that is held.
    ~CContentDataLock() override;

    std::string GetKeyName() const override { return "ContentLocks"; }

    // The renewal: the timer's tick.
    virtual void Trigger();
    void OnTimer() override { Trigger(); }

    // Takes (or, with reacquire, renews) a lock of the kind on the content.
    bool LockData(int32_t lockType, bool reacquire, int32_t usage);
    virtual bool LockRead(CSandorianDB* db, bool reacquire);
    virtual bool LockReadWrite(CSandorianDB* db, bool reacquire);
    virtual bool LockExclusive(CSandorianDB* db, bool reacquire);
    // Whether the table holds any row of this owner for the content (of any
    // kind, expired or not).
    bool IsLockedByMe(int32_t usage);
    // Releases this owner's rows of the content (and its expired rows);
    // true when none of ours is left.
    virtual bool UnlockData(int32_t usage);
    // Points the object at another content (releasing the old one's lock),
    // then LockData.
    bool LockContent(int32_t contentId, int32_t lockType, bool reacquire, int32_t usage);
    bool UnlockContent(int32_t contentId, int32_t usage);

    // The process's owner text (a lower-case GUID).
    const std::string& GetLockOwner() const { return m_owner; }
    static std::string ProcessLockOwner();

    int32_t GetContentId() const { return m_contentId; }
    int32_t GetCurrentLockType() const;
    bool IsHeld() const;

protected:
    // Tests stand in for another user.
    void SetLockOwnerForTesting(const std::string& owner) { m_owner = owner; }

private:
    bool LockKind(CSandorianDB* db, bool reacquire, int32_t kind);
    CSandorianDB* DatabaseFor(int32_t usage);

    DatabaseFinder m_databases;
    // The renewals' connection (usage 2), found on the granting thread
    // each time the timer starts.
    CSandorianDB* m_renewalDb = nullptr;
    uint64_t m_renewalGeneration = 0;  // the closes counted when it was found
    int32_t m_contentId;
    int32_t m_contentType;
    int32_t m_lockType = 0;  // the kind asked for last; 0 when none is held
    int32_t m_heldKind = 0;  // the kind of our row on the server
    int32_t m_renewalSeconds;
    int32_t m_durationMinutes;
    bool m_held = false;
    bool m_stopping = false;
    std::string m_owner;
    mutable std::recursive_mutex m_guard;
};
