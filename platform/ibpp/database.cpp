// Databases and transactions.
#include "platform/ibpp/ibpp_impl.h"
#include "platform/ibpp/statement_impl.h"

namespace IBPP {
namespace detail {

namespace {

// One item of a parameter block: tag, length byte, bytes. A version-1 block
// holds at most 255 bytes an item.
void AddItem(std::vector<char>& block, char tag, const std::string& value, const char* origin, const char* what)
{
    // The length has a single byte in the block; 256 would wrap to 0 and the reader would take the
    // value for further items.
    if (value.size() > 255)
        throw LogicException(origin, std::string(what) + " is longer than 255 bytes");
    block.push_back(tag);
    block.push_back(static_cast<char>(value.size()));
    block.insert(block.end(), value.begin(), value.end());
}

void AddNumber(std::vector<char>& block, char tag, uint32_t value)
{
    block.push_back(tag);
    block.push_back(4);
    // Lowest byte first, whatever the machine's own order: 8192 goes out as 00 20 00 00.
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

DatabaseImpl::DatabaseImpl(std::shared_ptr<const Api> api, const std::string& server, const std::string& database,
                           const std::string& user, const std::string& password, const std::string& role,
                           const std::string& charSet)
    : m_api(std::move(api)),
      m_server(server),
      m_database(database),
      m_user(user),
      m_password(password),
      m_role(role),
      m_charSet(charSet)
{
}

DatabaseImpl::~DatabaseImpl()
{
    // A destructor must not throw, so a failed detach is ignored here, where Disconnect would
    // raise it. Transactions share ownership of their database, so none can be left at this point.
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        m_api->isc_detach_database(status, &m_handle);
        m_handle = 0;
    }
}

std::string DatabaseImpl::ConnectString() const
{
    return m_server.empty() ? m_database : m_server + ":" + m_database;
}

// Empty settings are left out of the block altogether. The origin is chosen first so that an
// over-long value is reported under the call the user made.
std::vector<char> DatabaseImpl::Dpb(bool creating, int pageSize) const
{
    const char* origin = creating ? "Database::Create" : "Database::Connect";
    std::vector<char> dpb{isc_dpb_version1};
    if (!m_user.empty())
        AddItem(dpb, isc_dpb_user_name, m_user, origin, "the user name");
    if (!m_password.empty())
        AddItem(dpb, isc_dpb_password, m_password, origin, "the password");
    if (!m_role.empty())
        AddItem(dpb, isc_dpb_sql_role_name, m_role, origin, "the role name");
    if (!m_charSet.empty())
        AddItem(dpb, isc_dpb_lc_ctype, m_charSet, origin, "the character set name");
    // These items shape the new database itself, whereas the character set item above is for the
    // connection. A page size of 0 or less is left to the server.
    if (creating) {
        AddNumber(dpb, isc_dpb_sql_dialect, SQL_DIALECT_V6);
        AddNumber(dpb, isc_dpb_set_db_sql_dialect, SQL_DIALECT_V6);
        if (pageSize > 0)
            AddNumber(dpb, isc_dpb_page_size, static_cast<uint32_t>(pageSize));
        if (!m_charSet.empty())
            AddItem(dpb, isc_dpb_set_db_charset, m_charSet, origin, "the character set name");
    }
    return dpb;
}

void DatabaseImpl::CheckConnected(const char* origin) const
{
    // A zero handle is the mark of "not connected", which is why the failure paths of Connect,
    // Create and Disconnect clear it.
    if (!m_handle)
        throw LogicException(origin, "the database is not connected");
}

void DatabaseImpl::Connect()
{
    if (m_database.empty())
        throw LogicException("Database::Connect", "no database name");
    // Ends an earlier connection with its transactions, because the attach call expects a zero
    // handle. If this throws, no new attachment is tried.
    Disconnect();
    const std::string name = ConnectString();
    const std::vector<char> dpb = Dpb(false, 0);
    // The length is passed on as a short, whose largest value is 32767.
    if (name.size() > 32767)
        throw LogicException("Database::Connect", "the database name is too long");
    ISC_STATUS_ARRAY status;
    // As with the other calls here, a non-zero return means failure and status holds the details.
    if (m_api->isc_attach_database(status, static_cast<short>(name.size()), name.c_str(), &m_handle,
                                   static_cast<short>(dpb.size()), dpb.data())) {
        // Cleared before the throw, so that CheckConnected does not take the object for connected.
        m_handle = 0;
        RaiseStatus(*m_api, status, "Database::Connect", "the database could not be attached");
    }
}

void DatabaseImpl::Create(int pageSize)
{
    if (m_database.empty())
        throw LogicException("Database::Create", "no database name");
    Disconnect();
    const std::string name = ConnectString();
    const std::vector<char> dpb = Dpb(true, pageSize);
    if (name.size() > 32767)
        throw LogicException("Database::Create", "the database name is too long");
    ISC_STATUS_ARRAY status;
    // A successful create also attaches, so the handle can be used as after Connect.
    if (m_api->isc_create_database(status, static_cast<short>(name.size()), name.c_str(), &m_handle,
                                   static_cast<short>(dpb.size()), dpb.data(), 0)) {
        m_handle = 0;
        RaiseStatus(*m_api, status, "Database::Create", "the database could not be created");
    }
}

void DatabaseImpl::EndDependents()
{
    // The sets are copied under the lock and walked after its release. No server call then runs
    // with the lock held, and a Register or Unregister meanwhile cannot disturb the loops.
    std::set<StatementImpl*> statements;
    std::set<TransactionImpl*> transactions;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        statements = m_statements;
        transactions = m_transactions;
    }
    // Statements come first, since the second loop rolls back the transactions they work in. The
    // transactions stay registered and can be started again after a new Connect.
    for (StatementImpl* s : statements)
        s->Abandon();
    for (TransactionImpl* t : transactions)
        t->Abandon();
}

void DatabaseImpl::Disconnect()
{
    // Being a no-op without a connection lets Connect and Create call this unconditionally.
    if (!m_handle)
        return;
    // Has to come before the detach, which Firebird refuses while a transaction is active.
    EndDependents();
    ISC_STATUS_ARRAY status;
    if (m_api->isc_detach_database(status, &m_handle)) {
        // A lost connection cannot be detached either: forget it, so that
        // Connect can attach anew.
        m_handle = 0;
        RaiseStatus(*m_api, status, "Database::Disconnect", "the database could not be detached");
    }
    m_handle = 0;
}

void DatabaseImpl::Drop()
{
    CheckConnected("Database::Drop");
    // Uncommitted work is rolled back even if the drop itself then fails.
    EndDependents();
    ISC_STATUS_ARRAY status;
    if (m_api->isc_drop_database(status, &m_handle))
        RaiseStatus(*m_api, status, "Database::Drop", "the database could not be dropped");
    m_handle = 0;
}

// The set holds plain pointers and owns nothing: a transaction enters itself in its constructor
// and leaves in its destructor.
void DatabaseImpl::Register(TransactionImpl* t)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_transactions.insert(t);
}
void DatabaseImpl::Unregister(TransactionImpl* t)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_transactions.erase(t);
}
void DatabaseImpl::Register(StatementImpl* s)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_statements.insert(s);
}
void DatabaseImpl::Unregister(StatementImpl* s)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_statements.erase(s);
}

TransactionImpl::TransactionImpl(std::shared_ptr<DatabaseImpl> db, AccessMode access, Isolation isolation,
                                 LockResolution lock, uint32_t flags)
    : m_db(std::move(db))
{
    // The parameter block is built once and used again by each Start. The version byte has to come
    // first.
    m_tpb.push_back(isc_tpb_version3);
    m_tpb.push_back(access == AccessMode::Write ? isc_tpb_write : isc_tpb_read);
    switch (isolation) {
    case Isolation::Concurrency:
        m_tpb.push_back(isc_tpb_concurrency);
        break;
    case Isolation::Consistency:
        m_tpb.push_back(isc_tpb_consistency);
        break;
    case Isolation::ReadCommitted:
        m_tpb.push_back(isc_tpb_read_committed);
        // tfRecordVersion counts only here; with the other two isolations the flag has no effect.
        m_tpb.push_back((flags & tfRecordVersion) ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    }
    m_tpb.push_back(lock == LockResolution::Wait ? isc_tpb_wait : isc_tpb_nowait);
    if (flags & tfNoAutoUndo)
        m_tpb.push_back(isc_tpb_no_auto_undo);
    // Done last, because from here on EndDependents can reach this object from the database.
    m_db->Register(this);
}

TransactionImpl::~TransactionImpl()
{
    // Work not committed is rolled back when the last reference goes. m_db still keeps the
    // database alive here, for the rollback and for the Unregister after it.
    Abandon();
    m_db->Unregister(this);
}

void TransactionImpl::Abandon()
{
    // Called from the destructor and from EndDependents, so a failure is not raised. When the
    // rollback succeeds, the library zeroes the handle itself.
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        if (m_db->api().isc_rollback_transaction(status, &m_handle))
            m_handle = 0;  // the handle is gone with its attachment
    }
}

void TransactionImpl::CheckStarted(const char* origin) const
{
    if (!m_handle)
        throw LogicException(origin, "the transaction is not started");
}

void TransactionImpl::Start()
{
    // A second Start keeps the running transaction and is no error.
    if (m_handle)
        return;
    m_db->CheckConnected("Transaction::Start");
    // The transaction-existence block of isc_start_multiple.
    struct Teb {
        // The library reads this block through a plain pointer, so the order and types of the
        // fields must stay as they are.
        isc_db_handle* database;
        int length;
        const char* tpb;
    } teb{m_db->handle(), static_cast<int>(m_tpb.size()), m_tpb.data()};
    ISC_STATUS_ARRAY status;
    // The 1 is the number of blocks that follow: the transaction spans a single database.
    if (m_db->api().isc_start_multiple(status, &m_handle, 1, &teb)) {
        m_handle = 0;
        RaiseStatus(m_db->api(), status, "Transaction::Start", "the transaction could not be started");
    }
}

void TransactionImpl::Commit()
{
    CheckStarted("Transaction::Commit");
    ISC_STATUS_ARRAY status;
    // A failure throws before the handle is cleared, so the caller can still call Rollback.
    if (m_db->api().isc_commit_transaction(status, &m_handle))
        RaiseStatus(m_db->api(), status, "Transaction::Commit", "the transaction could not be committed");
    m_handle = 0;
}

void TransactionImpl::CommitRetain()
{
    CheckStarted("Transaction::CommitRetain");
    ISC_STATUS_ARRAY status;
    // The handle is kept on success too: the changes are made permanent and the same transaction
    // goes on, so a Commit or Rollback is still due.
    if (m_db->api().isc_commit_retaining(status, &m_handle))
        RaiseStatus(m_db->api(), status, "Transaction::CommitRetain", "the transaction could not be committed");
}

void TransactionImpl::Rollback()
{
    CheckStarted("Transaction::Rollback");
    ISC_STATUS_ARRAY status;
    // After a failed rollback the destructor's Abandon tries once more if the handle is still set.
    if (m_db->api().isc_rollback_transaction(status, &m_handle))
        RaiseStatus(m_db->api(), status, "Transaction::Rollback", "the transaction could not be rolled back");
    m_handle = 0;
}

}  // namespace detail

Database DatabaseFactory(const std::string& server, const std::string& database, const std::string& user,
                         const std::string& password, const std::string& role, const std::string& charSet)
{
    // LoadApi throws when the client library cannot be loaded, so that shows up here and not at
    // Connect. Nothing is attached yet.
    return std::make_shared<detail::DatabaseImpl>(detail::LoadApi(), server, database, user, password, role,
                                                  charSet);
}

Transaction TransactionFactory(const Database& database, AccessMode access, Isolation isolation,
                               LockResolution lock, uint32_t flags)
{
    // The cast gives null for an empty Database as well as for an object of another class, and
    // both end in the same exception.
    auto db = std::dynamic_pointer_cast<detail::DatabaseImpl>(database);
    if (!db)
        throw LogicException("TransactionFactory", "no database");
    // The new transaction shares ownership of the database but is not started, so the database
    // need not be connected yet.
    return std::make_shared<detail::TransactionImpl>(std::move(db), access, isolation, lock, flags);
}

}  // namespace IBPP
