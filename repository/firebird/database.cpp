// The database object, the back-end mix-in and the operation pattern.
#include "repository/firebird/database.h"

namespace QVDB {

int32_t DatabaseErrorCode(int32_t sqlCode, int32_t engineCode)
{
    if (sqlCode == 100)
        return kCodeDatabase;
    if (sqlCode == -530)
        return kCodeSql530;
    if (sqlCode == -616)
        return kCodeSql616;
    if (sqlCode == -803)
        return kCodeExists;
    if (sqlCode < 0 && sqlCode > -900)
        return kCodeDatabase;
    // Firebird's network and I/O error statuses.
    if (engineCode == 335544721)
        return kCodeServerUnreachable;
    if (engineCode == 335544344)
        return kCodeServerIo;
    return kCodeOtherDatabase;
}

void ThrowDatabaseEx(const char* where, const IBPP::Exception& e)
{
    ThrowSystemEx(where, DatabaseErrorCode(e.SqlCode(), e.EngineCode()), e.SqlCode(), e.what());
}

IDatabase::IDatabase(IFactoryBuilder* builder) : m_builder(builder), m_storedProc(*this) {}

IDatabase::~IDatabase()
{
    Disconnect();
}

void IDatabase::Connect(const QVFC::LString& server, const QVFC::LString& database, const QVFC::LString& user,
                        const QVFC::LString& password, const char* where)
{
    LockHold hold(m_lock);
    try {
        if (m_client) {
            try {
                m_client->Disconnect();
            } catch (const IBPP::Exception&) {
                // The old attachment is replaced whatever became of it.
            }
        }
        // A new attachment has no external transaction running: the old
        // one ended with its attachment.
        m_state = 0;
        m_external = nullptr;
        m_client = IBPP::DatabaseFactory(server, database, user, password, std::string(), std::string());
        m_client->Connect();
        m_external = MakeTransaction(TransKind::External);
    } catch (const IBPP::Exception& e) {
        ThrowDatabaseEx(where, e);
    }
}

void IDatabase::Disconnect()
{
    LockHold hold(m_lock);
    m_state = 0;
    m_external = nullptr;
    if (m_client) {
        try {
            m_client->Disconnect();
        } catch (const IBPP::Exception&) {
            // Nothing is left to detach from.
        }
        m_client = nullptr;
    }
}

bool IDatabase::IsConnected() const
{
    LockHold hold(m_lock);
    return m_client && m_client->Connected();
}

IBPP::Transaction IDatabase::MakeTransaction(TransKind kind) const
{
    if (!m_client || !m_client->Connected())
        throw IBPP::LogicException("IDatabase", "the repository database is not connected");
    switch (kind) {
    case TransKind::Read:
        return IBPP::TransactionFactory(m_client, IBPP::AccessMode::Read, IBPP::Isolation::Concurrency,
                                        IBPP::LockResolution::Wait);
    case TransKind::Write:
        return IBPP::TransactionFactory(m_client, IBPP::AccessMode::Write, IBPP::Isolation::Concurrency,
                                        IBPP::LockResolution::Wait);
    case TransKind::External:
        break;
    }
    return IBPP::TransactionFactory(m_client, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                    IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
}

namespace {

// Runs one step of the external transaction, with its log text and where.
template <class F>
void ExternalStep(QVFC::LTrace& trace, const char* what, const char* where, F&& step)
{
    try {
        step();
    } catch (const IBPP::Exception& e) {
        trace.Error("IBPP::Exception %s external transaction - %s", what, e.what());
        ThrowDatabaseEx(where, e);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        trace.Error("Unhandled exception");
        ThrowUnknownEx(where);
    }
}

IBPP::Transaction NeedExternal(const IBPP::Transaction& external)
{
    if (!external)
        throw IBPP::LogicException("IDatabase", "the repository database is not connected");
    return external;
}

}  // namespace

void IDatabase::Start()
{
    QVFC::LTrace trace("IDatabase", "Start");
    if (m_state != 0)
        return;
    LockHold hold(m_lock);
    ExternalStep(trace, "starting", "IDatabase::Start", [&] {
        NeedExternal(m_external)->Start();
        m_state = 1;
    });
}

void IDatabase::Commit()
{
    QVFC::LTrace trace("IDatabase", "Commit");
    if (m_state != 1)
        return;
    LockHold hold(m_lock);
    ExternalStep(trace, "committing", "IDatabase::Commit", [&] {
        NeedExternal(m_external)->Commit();
        m_state = 0;
    });
}

void IDatabase::Rollback()
{
    QVFC::LTrace trace("IDatabase", "Rollback");
    if (m_state != 1)
        return;
    LockHold hold(m_lock);
    ExternalStep(trace, "rolling back", "IDatabase::Rollback", [&] {
        NeedExternal(m_external)->Rollback();
        m_state = 0;
    });
}

DBImpl::~DBImpl() = default;

DbOperation::DbOperation(IDatabase& db, TransKind kind, const IBPP::Transaction& given) : m_db(db), m_hold(db.GetLock())
{
    if (given) {
        m_transaction = given;
    } else if (db.GetState() == 1 && db.GetExternalTransaction()) {
        m_transaction = db.GetExternalTransaction();
    } else {
        m_transaction = db.MakeTransaction(kind);
        m_transaction->Start();
        m_own = true;
    }
}

DbOperation::~DbOperation()
{
    // An own transaction not committed is rolled back as it is released.
    m_transaction = nullptr;
}

IBPP::Statement DbOperation::NewStatement()
{
    return IBPP::StatementFactory(m_db.GetClientDatabase(), m_transaction);
}

void DbOperation::Commit()
{
    if (m_own && m_transaction->Started())
        m_transaction->Commit();
}

void DbOperation::Rollback()
{
    if (m_own && m_transaction->Started()) {
        try {
            m_transaction->Rollback();
        } catch (const IBPP::Exception&) {
            // Released below without a commit all the same.
        }
    }
}

}  // namespace QVDB
