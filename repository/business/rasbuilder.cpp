/*
 * Connects a builder either straight to a database or through a remote access server, and serves
 * factories, transactions and the repository record to match. Connect settles which: it edits the
 * held connection record in place, puts a new remote database into the shared handle and opens it.
 * The transaction and availability methods ask the handle for its current database on each call,
 * so they follow a reconnect. InitRepository belongs after Connect, because the repository record
 * notes at construction whether the database is remote.
 */
#include "repository/business/rasbackend.h"

#include "base/sdlogger.h"
#include "repository/business/repdbqueryset.h"
#include "repository/firebird/exception.h"
#include "repository/manager/rasrepositorydb.h"

#include <cstdio>

namespace NGDBRAS {

namespace {

void LogDebugLocated(const std::string& text, int line, const char* signature)
{
    if (SDLoggingAtLevel(0))
        SDLogPP(0, SDLocatedText(text, __FILE__, line, signature));
}

void LogErrorLocated(const std::string& text, int line, const char* signature)
{
    if (SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText(text, __FILE__, line, signature));
}

// Unlocks on each way out of a scope, including the early returns and exceptions in Connect;
// copying is barred because a copy would unlock a second time.
class ScopedLock {
public:
    explicit ScopedLock(QVFC::LMutex& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedLock() { m_lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    QVFC::LMutex& m_lock;
};

}  // namespace

LFactoryBuilderRasImpl::LFactoryBuilderRasImpl(const QVDB::SConnect* connect, bool ensureDatabase, bool fallBack,
                                               bool useAccount)
    : LFactoryBuilderImpl(connect, ensureDatabase), m_bFallBack(fallBack), m_bUseAccount(useAccount)
{
}

LFactoryBuilderRasImpl::~LFactoryBuilderRasImpl()
{
    SDLOG_DEBUG("NGDBRAS::LFactoryBuilderRasImpl::~LFactoryBuilderRasImpl");
    if (SDLoggingAtLevel(0)) {
        char text[64];
        std::snprintf(text, sizeof text, "Destroying builder implementation @ 0x%08lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
        SDLogPPDebug(text);
    }
    m_userFactory = nullptr;
}

QVFC::TPtr<NGRepos::CRASRepositoryDB> LFactoryBuilderRasImpl::NewRemoteDatabase()
{
    return new NGRepos::CRASRepositoryDB;
}

NGRepos::CRASRepositoryDB* LFactoryBuilderRasImpl::RemoteDB() const
{
    // Null both for a handle with no database and for a direct connection, so callers can use the
    // result as the test for remote.
    return dynamic_cast<NGRepos::CRASRepositoryDB*>(GetHandle()->GetDB());
}

std::string LFactoryBuilderRasImpl::HostAsURL(const std::string& host)
{
    const size_t cut = host.find_first_of("\\/");
    if (cut == std::string::npos)
        return "https://" + host + "/hqvras";
    return "https://" + host.substr(0, cut) + "/" + host.substr(cut + 1);
}

std::string LFactoryBuilderRasImpl::WithServerPath(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme + 3 >= url.size())
        return url;  // not a URL the parser takes: kept as it is
    const size_t path = url.find('/', scheme + 3);
    if (path == std::string::npos)
        return url + "/HQVRAS";
    if (path + 1 == url.size())
        return url + "HQVRAS";
    return url;
}

bool LFactoryBuilderRasImpl::Connect(const QVDB::SConnect* connect)
{
    SDLOG_DEBUG("NGDBRAS::LFactoryBuilderRasImpl::Connect");
    // A server named by its URL takes the user's own logon; the stored
    // database login the direct form needs is no part of it.
    if (connect != nullptr ? connect->AppearsURL() : GetConnect()->AppearsURL()) {
        if (connect != nullptr)
            GetConnect()->Copy(*connect);
    } else if (!TestSConnect(connect)) {
        return false;
    }
    try {
        // Taken before the handle's lock further down; code that needs both must keep this order,
        // or two threads can block each other.
        ScopedLock lock(BuilderLock());
        QVDB::SConnect& record = *GetConnect();
        if (!record.AppearsURL()) {
            record.type = QVDB::SConnectBase::eDirect;
            if (ConnectLocal())
                return true;
            if (!m_bFallBack) {
                LogDebugLocated("Failed opening repository", __LINE__, __PRETTY_FUNCTION__);
                return false;
            }
            SDLogPPDebug("Appears not to be a local Repository DB, trying RAS");
            record.host = HostAsURL(record.host);
            SDLogPPDebugF("Host is now %s", record.host.c_str());
        }
        const std::string url = WithServerPath(record.host);
        record.host = url;

        QVFC::TPtr<NGRepos::CRASRepositoryDB> db = NewRemoteDatabase();
        {
            // Swapped under the handle's lock, so readers holding it do not meet a half-made
            // change. Close runs while the handle still has the last database. The new one is
            // installed before it is opened, so after a failed Open the handle keeps it and
            // IsAvailable answers from it.
            NGDB::DatabaseLock handleLock(*GetHandle());
            (void)Close();  // ends the last connection; the new one below answers
            GetHandle()->SetDatabase(db);
        }
        std::string user;
        std::string password;
        if (m_bUseAccount) {
            user = record.user;
            password = record.password.GetPlainText();
        }
        if (!db->Open(user, password, record.database, url, &m_requirements)) {
            LogDebugLocated("Failed to open RAS Repository DB", __LINE__, __PRETTY_FUNCTION__);
            return false;
        }
        (void)db->GetRASConnectionInfo(record.ras);  // always true: a copy of the record it holds
        // Needs record.ras, filled by the call before; the host then holds the server's address
        // from that record rather than the URL that was tried.
        record.host = NGRepos::RASServerAddress(record.ras);
        record.type = QVDB::SConnectBase::eRemoteAccess;
        return true;
    } catch (...) {
        CRepDBSimpleQuerySet::Rethrow("IFactoryBuilder::Connect");
    }
}

QVFC::TPtr<QVDB::IFactory> LFactoryBuilderRasImpl::GetFactory(int32_t id)
{
    if (id == QVDB::eWebSessionReportFactory)
        return nullptr;
    if (id == QVDB::eUserFactory) {
        // Made on first request and then shared. It gets the handle, not the database, so its
        // users see the database of a later Connect.
        if (!m_userFactory)
            m_userFactory = new LUserFactoryRasImpl(GetHandle());
        return m_userFactory;
    }
    return LFactoryBuilderImpl::GetFactory(id);
}

bool LFactoryBuilderRasImpl::StartTrans()
{
    // With no database or a remote one nothing is begun, yet the answer is true: the result does
    // not tell whether a transaction is open. Commit and Rollback take the same path.
    CSandorianDB* db = GetHandle()->GetDB();
    if (db && !db->IsRemoteAccess())
        (void)db->BeginTransaction();  // the builder answers true whatever happened; the begin logs its own failure
    LogErrorLocated("LFactoryBuilderRasImpl::StartTrans called when it shouldn't be.", __LINE__, __PRETTY_FUNCTION__);
    return true;
}

bool LFactoryBuilderRasImpl::Commit()
{
    CSandorianDB* db = GetHandle()->GetDB();
    if (db && !db->IsRemoteAccess())
        (void)db->CommitTransaction();  // the builder answers true whatever happened; the commit logs its own failure
    LogErrorLocated("LFactoryBuilderRasImpl::Commit called when it shouldn't be.", __LINE__, __PRETTY_FUNCTION__);
    return true;
}

bool LFactoryBuilderRasImpl::Rollback()
{
    CSandorianDB* db = GetHandle()->GetDB();
    if (db && !db->IsRemoteAccess())
        db->RollbackTransaction();
    LogErrorLocated("LFactoryBuilderRasImpl::Rollback called when it shouldn't be.", __LINE__, __PRETTY_FUNCTION__);
    return true;
}

bool LFactoryBuilderRasImpl::IsRemoteAccess()
{
    CSandorianDB* db = GetHandle()->GetDB();
    return db && db->IsRemoteAccess();
}

bool LFactoryBuilderRasImpl::IsAvailable()
{
    if (NGRepos::CRASRepositoryDB* db = RemoteDB())
        return db->IsOpen();
    return LFactoryBuilderImpl::IsAvailable();
}

bool LFactoryBuilderRasImpl::InitRepository(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    if (GetRepository())
        return true;
    QVFC::TPtr<LRepositoryRASImpl> repository = new LRepositoryRASImpl(GetHandle());
    HoldRepository(repository.get());
    return repository->Init(std::move(callback));
}

// ---- the repository record -----------------------------------------------------------------

LRepositoryRASImpl::LRepositoryRASImpl(const QVFC::TPtr<NGDB::IDatabase>& db) : LRepositoryImpl(db)
{
    m_bRemote = db && dynamic_cast<NGRepos::CRASRepositoryDB*>(db->GetDB()) != nullptr;
}

LRepositoryRASImpl::~LRepositoryRASImpl() = default;

void LRepositoryRASImpl::ParseVersion(const std::string& text, uint32_t& major, uint32_t& minor)
{
    // With no dot, substr takes the whole text. Parsing stops at the first non-digit, so "1.12.3"
    // gives 1 and 12, and an empty text gives 0 and 0.
    const size_t dot = text.find('.');
    major = static_cast<uint32_t>(std::strtoul(text.substr(0, dot).c_str(), nullptr, 10));
    minor = dot == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(text.c_str() + dot + 1, nullptr, 10));
}

bool LRepositoryRASImpl::Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    if (!m_bRemote)
        return LRepositoryImpl::Init(std::move(callback));
    try {
        auto* db = dynamic_cast<NGRepos::CRASRepositoryDB*>(m_database->GetDB());
        if (!db)
            QVDB::ThrowUnknownEx("LRepositoryImpl::Init");
        name = db->GetRepositoryName();
        const std::string& identity = db->GetRepositoryIdentity();
        // An identity that is missing or cannot be read as hex leaves an empty central identifier
        // instead of failing.
        if (identity.empty() || !m_centralUid.SetFromHex(identity))
            m_centralUid = QVFC::LIdent();
        // Takes the characters themselves, undecoded: "0A" becomes the bytes 0x30 and 0x41.
        uid.SetBytes(identity.data(), static_cast<int32_t>(identity.size()));
        uint32_t major = 0;
        uint32_t minor = 0;
        ParseVersion(db->GetRepositoryVersion(), major, minor);
        // Comes before the version fields are set: if it raises, they keep their old values,
        // though the name and identifiers are already replaced.
        CheckVersion(major, minor, callback);
        m_fVersion = static_cast<float>(major);
        m_nMinorVersion = static_cast<int32_t>(minor);
    } catch (const QVDB::Exception&) {
        // Must precede the catch-all, which would swap a specific repository exception for the
        // unknown one.
        throw;
    } catch (...) {
        QVDB::ThrowUnknownEx("LRepositoryImpl::Init");
    }
    return true;
}

}  // namespace NGDBRAS
