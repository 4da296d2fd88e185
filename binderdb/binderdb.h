// The open case database: the connection (over the case schema) with its
// connected flag, the sender of the change events of its query sets, and
// its IBinderDBManager face (it answers itself for every usage).
//
// This is the base the case database's own operations (opening from
// requirements, content files, versions, upgrades) are built on.
//
// Ownership: query sets hold the database, never own it. Threads: one
// thread per object and its query sets; events go out on that thread.
#pragma once

#include "binderdb/binderdatatypes.h"
#include "binderdb/binderdbevent.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "binderdb/sandorianqueryset.h"

#include <string>

class XMLDoc;
namespace uicore {
class IProgress;
}

// The connection with its connected flag (1 while open).
class CBinderDBRaw : public CBinderSchemaDB {
public:
    bool Connect(IDBConnParamsInterface* params, std::string* error = nullptr) override;
    [[nodiscard]] bool Close() override;
    // Opens a connection string (the engines' forms, platform/ado).
    bool ConnectString(const std::string& connectionString, std::string* error = nullptr);
    int32_t GetConnected() const { return m_nConnected; }
    bool IsAttached() const { return m_bAttached; }

protected:
    int32_t m_nConnected = 0;
    bool m_bAttached = false;
};

// What a case database is constructed with.
struct CBinderDBConstruct {
    std::string projectPath;
    bool eventsEnabled = true;
};

class CBinderDB : public CBinderDBRaw, public CBinderDataTypes, public IBinderDBManager {
public:
    CBinderDB() = default;
    explicit CBinderDB(const CBinderDBConstruct& construct)
        : m_strProjectPath(construct.projectPath), m_bEventsEnabled(construct.eventsEnabled) {}
    ~CBinderDB() override = default;

    CBinderDB* GetBinderDB(int32_t /*usage*/) override { return this; }
    bool IsOpen() override { return m_nConnected == 1; }

    // Hands a change event to the one sender, unless this database's events
    // are off.
    virtual void SendDBEvent(CDrxEvent& event);
    bool AreEventsEnabled() const { return m_bEventsEnabled; }
    void EnableEvents(bool enabled) { m_bEventsEnabled = enabled; }
    const std::string& GetProjectPath() const { return m_strProjectPath; }
    // Whether the transcript sets list realtime transcripts (copied from the
    // open requirements after a successful open; clear until then).
    bool IncludesRealtime() const { return m_bIncludeRealtime; }
    void SetIncludeRealtime(bool include) { m_bIncludeRealtime = include; }
    // The key facts as the display pane's XML, loaded into doc; false here
    // (the forms of a case that hold its key facts answer).
    virtual bool GetKeyFactsXML(XMLDoc& doc, uicore::IProgress* progress);
    // Whether the case's status flag 1 (of EncStatus) is set.
    bool HasStatusFlag1();

    // The schema, from the case schema table (binderschema.h): the counts
    // (the temporary table included in the first), the arrays, and names by
    // index (the caller keeps those indexes in range).
    int GetSchemaTableCount() const;
    int GetTableCount() const;
    int GetMaxColumnCount() const;
    const char* const* GetTableNames() const;
    const char* const (*GetColumnNames() const)[bndSchema::kMaxColumnCount];
    const int (*GetColumnTypes() const)[bndSchema::kMaxColumnCount];
    const int (*GetColumnSizes() const)[bndSchema::kMaxColumnCount];
    const bndSchema::SSchemaInfo& GetSchemaInfo() const;
    std::string GetTableNameByIndex(int table) const;
    std::string GetColumnNameByIndex(int table, int column) const;

protected:
    std::string m_strProjectPath;
    bool m_bEventsEnabled = true;
    bool m_bIncludeRealtime = false;
};
