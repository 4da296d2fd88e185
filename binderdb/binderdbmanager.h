// How code finds the open case database: the registered interface that
// hands it out by usage (instance) number, and the shell that data handlers
// and controllers hold instead of the database itself.
//
// Ownership: a shell does not own its database. Threads: the caller's; the
// registry look-up follows base/objectregistry.h.
#pragma once

#include "base/objectregistry.h"
#include "binderdb/binderdb_export.h"

#include <memory>

class CBinderDB;

class BINDERDB_EXPORT IBinderDBManager : public ObjReg::CRegisteredObjectBase {
public:
    // Which connection a caller wants: 0 the case's own (instance 0);
    // others a connection of their own to the same case (a lock's renewal
    // timer asks for 2).
    enum EDBUsageType : int32_t { eMainInstance = 0, eWorkerInstance = 1, eTimerInstance = 2 };

    IBinderDBManager() { AddType(); }
    ~IBinderDBManager() override = default;
    virtual CBinderDB* GetBinderDB(int32_t usage) = 0;
    virtual bool IsOpen() = 0;
};

// The case database for a handler: its own, else its parent shell's, else
// the registered manager's.
class BINDERDB_EXPORT CBinderDBShell : public IBinderDBManager {
public:
    CBinderDBShell() = default;
    explicit CBinderDBShell(CBinderDB* db) : m_pDB(db) {}
    explicit CBinderDBShell(std::shared_ptr<IBinderDBManager> parent) : m_parent(std::move(parent)) {}

    CBinderDB* GetBinderDB(int32_t usage) override;
    bool IsOpen() override { return IsBinderDBOpen(); }
    bool IsBinderDBOpen();
    // A new shell around the own database; else the parent; else the
    // registered manager; else empty.
    std::shared_ptr<IBinderDBManager> GetManager();

    void SetBinderDB(CBinderDB* db) { m_pDB = db; }
    void SetParent(std::shared_ptr<IBinderDBManager> parent) { m_parent = std::move(parent); }

private:
    // The manager registered in the shell's object registry (not itself).
    std::shared_ptr<IBinderDBManager> RegisteredManager() const;

    std::shared_ptr<IBinderDBManager> m_parent;
    CBinderDB* m_pDB = nullptr;
};
