// Inside the Firebird client classes: the client library's entry points,
// the status vector's reading and the implementation classes.
#pragma once

#include "platform/ibpp/ibpp.h"

#include <ibase.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace IBPP::detail {

// The entry points, looked up once per loaded library.
struct Api {
#define IBPP_ENTRY(name) decltype(&::name) name = nullptr;
    IBPP_ENTRY(isc_attach_database)
    IBPP_ENTRY(isc_create_database)
    IBPP_ENTRY(isc_detach_database)
    IBPP_ENTRY(isc_drop_database)
    IBPP_ENTRY(isc_start_multiple)
    IBPP_ENTRY(isc_commit_transaction)
    IBPP_ENTRY(isc_commit_retaining)
    IBPP_ENTRY(isc_rollback_transaction)
    IBPP_ENTRY(isc_dsql_allocate_statement)
    IBPP_ENTRY(isc_dsql_prepare)
    IBPP_ENTRY(isc_dsql_describe)
    IBPP_ENTRY(isc_dsql_describe_bind)
    IBPP_ENTRY(isc_dsql_execute)
    IBPP_ENTRY(isc_dsql_execute2)
    IBPP_ENTRY(isc_dsql_fetch)
    IBPP_ENTRY(isc_dsql_free_statement)
    IBPP_ENTRY(isc_dsql_set_cursor_name)
    IBPP_ENTRY(isc_dsql_sql_info)
    IBPP_ENTRY(isc_create_blob2)
    IBPP_ENTRY(isc_open_blob2)
    IBPP_ENTRY(isc_put_segment)
    IBPP_ENTRY(isc_get_segment)
    IBPP_ENTRY(isc_close_blob)
    IBPP_ENTRY(isc_cancel_blob)
    IBPP_ENTRY(isc_blob_info)
    IBPP_ENTRY(isc_sqlcode)
    IBPP_ENTRY(fb_interpret)
#undef IBPP_ENTRY
};

// The library named by SetClientLibrary, loaded on first use; a
// LogicException naming the library when it cannot be loaded or lacks an
// entry point. Libraries are never unloaded.
std::shared_ptr<const Api> LoadApi();

// Throws the SQLException of a failed call.
[[noreturn]] void RaiseStatus(const Api& api, const ISC_STATUS* status, const char* origin, const char* message);

// Days since 1858-11-17 (the server's day zero) and back.
int32_t DaysFromCivil(int y, int m, int d);
void CivilFromDays(int32_t days, int& y, int& m, int& d);

// A little-endian integer of an information buffer.
int64_t InfoInteger(const char* p, int length);

class StatementImpl;
class TransactionImpl;

class DatabaseImpl : public IDatabase, public std::enable_shared_from_this<DatabaseImpl> {
public:
    DatabaseImpl(std::shared_ptr<const Api> api, const std::string& server, const std::string& database,
                 const std::string& user, const std::string& password, const std::string& role,
                 const std::string& charSet);
    ~DatabaseImpl() override;

    const std::string& ServerName() const override { return m_server; }
    const std::string& DatabaseName() const override { return m_database; }
    const std::string& Username() const override { return m_user; }
    const std::string& CharSet() const override { return m_charSet; }
    void Connect() override;
    void Disconnect() override;
    bool Connected() const override { return m_handle != 0; }
    void Create(int pageSize) override;
    void Drop() override;

    const Api& api() const { return *m_api; }
    const std::shared_ptr<const Api>& apiPtr() const { return m_api; }
    isc_db_handle* handle() { return &m_handle; }
    // Throws when not attached.
    void CheckConnected(const char* origin) const;

    // Live transactions and statements, ended before a detach.
    void Register(TransactionImpl* t);
    void Unregister(TransactionImpl* t);
    void Register(StatementImpl* s);
    void Unregister(StatementImpl* s);

private:
    std::string ConnectString() const;
    std::vector<char> Dpb(bool creating, int pageSize) const;
    void EndDependents();

    std::shared_ptr<const Api> m_api;
    std::string m_server;
    std::string m_database;
    std::string m_user;
    std::string m_password;
    std::string m_role;
    std::string m_charSet;
    isc_db_handle m_handle = 0;
    std::mutex m_lock;
    std::set<TransactionImpl*> m_transactions;
    std::set<StatementImpl*> m_statements;
};

class TransactionImpl : public ITransaction {
public:
    TransactionImpl(std::shared_ptr<DatabaseImpl> db, AccessMode access, Isolation isolation, LockResolution lock,
                    uint32_t flags);
    ~TransactionImpl() override;

    Database DatabasePtr() const override { return m_db; }
    void Start() override;
    void Commit() override;
    void Rollback() override;
    void CommitRetain() override;
    bool Started() const override { return m_handle != 0; }

    isc_tr_handle* handle() { return &m_handle; }
    const std::shared_ptr<DatabaseImpl>& db() const { return m_db; }
    // Throws when not started.
    void CheckStarted(const char* origin) const;
    // The database goes away: roll back without raising.
    void Abandon();

private:
    std::shared_ptr<DatabaseImpl> m_db;
    std::vector<char> m_tpb;
    isc_tr_handle m_handle = 0;
};

}  // namespace IBPP::detail
