/*
 * Turns a connection record into an open repository database and hands out the factories that work
 * on it. Init completes m_connect with the stored login, Connect checks the record, ConnectLocal
 * opens a new database in m_handle, and InitRepository then makes the repository object. The
 * handle is the shared centre: factories and the repository object receive it, not a database
 * pointer, so a reconnect swaps the database beneath them. GetFactory fills the m_factories cache
 * and Close empties it. Transaction calls and IsAvailable ask the handle for its database each
 * time and cope with there being none.
 */
#include "repository/business/builder.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "repository/business/contentfactories.h"
#include "repository/business/factories.h"
#include "repository/business/issuefactories.h"
#include "repository/business/repdbqueryset.h"
#include "repository/business/repository.h"
#include "repository/business/rolefactories.h"
#include "repository/business/upgradefactory.h"
#include "repository/business/userfactory.h"
#include "repository/business/websession.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include <cstdio>

namespace NGDB {

namespace {

// The caller passes its own line and signature, because __LINE__ and __PRETTY_FUNCTION__ used in
// here would name this helper. The level is tested first so that the located text is built only
// when it will be logged.
void LogLocated(int level, const std::string& text, int line, const char* signature)
{
    if (SDLoggingAtLevel(level))
        SDLogPP(level, SDLocatedText(text, ".\\builder", line, signature));
}

// What escaped, as a repository exception naming the operation: the
// query sets' conversion.
[[noreturn]] void Convert(const char* context)
{
    CRepDBSimpleQuerySet::Rethrow(context);
}

}  // namespace

// Opens nothing. With a null record m_connect keeps its direct-access defaults, and Init or
// Connect has to supply a database and a user before a connection can be made. The handle is given
// a plain pointer back to this builder, which is why the destructor must make it forget.
LFactoryBuilderImpl::LFactoryBuilderImpl(const QVDB::SConnect* connect, bool ensureDatabase)
    : m_ensureDatabase(ensureDatabase), m_connect(QVDB::SConnectBase::eDirect)
{
    if (connect)
        m_connect.Copy(*connect);
    m_handle = new IDatabase(this);
}

LFactoryBuilderImpl::~LFactoryBuilderImpl()
{
    SDLOG_DEBUG("LFactoryBuilderImpl::~LFactoryBuilderImpl");
    if (SDLoggingAtLevel(0)) {
        // Room for the widest case: 38 characters of text, 16 hex digits where unsigned long has
        // 64 bits, and the terminator make 55 of the 64 bytes.
        char text[64];
        std::snprintf(text, sizeof text, "Destroying builder implementation @ 0x%08lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
        SDLogPPDebug(text);
    }
    // The cache goes first, while the handle is still held here. A factory that someone else also
    // references survives this and keeps the handle alive, so the handle must drop its pointer to
    // the builder before the builder is gone.
    m_factories.clear();
    // Objects made from the handle may outlive the builder.
    m_handle->ForgetBuilder();
    m_repository = nullptr;
    m_handle = nullptr;
}

// Init uses this text to look up the stored login and ConnectLocal uses it to open the database,
// so a change of format affects both. Host "db1" with the default instance gives "db1,1500" for
// port 1500, but plain "db1" for port 0 or 3050.
QVFC::LString LFactoryBuilderImpl::ServerText(QVDB::SConnect& connect)
{
    // The default instance is the server's one installation: no instance
    // part names it on this engine.
    const bool defaultInstance = connect.instance == QVDB::SConnectBase::DefaultInstance();
    QVFC::LString server = connect.GetFormattedHost(!defaultInstance, false);
    if (connect.port != 0 && connect.port != QVDB::SConnectBase::kDefaultPort)
        server += "," + std::to_string(connect.port);
    return server;
}

// A connection that cannot be opened is the false result. A repository object that fails to load
// is only logged and the answer is still true, while anything thrown on the way leaves as a
// repository exception.
bool LFactoryBuilderImpl::Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                               const char* configFile, bool)
{
    SDLOG_DEBUG("LFactoryBuilderImpl::Init");
    try {
        if (configFile) {
            SDLogPPDebugF("Loading QVDB configuration from '%s'", configFile);
            m_config.Open(configFile, false);
        } else {
            LogLocated(0, "LFactoryBuilderImpl::Init - Not using ini", __LINE__, __PRETTY_FUNCTION__);
        }

        const std::string server = ServerText(m_connect);
        CSqlServerPasswordReader logins;
        // The stored login replaces any user and password that came with the constructor's record.
        m_connect.user = logins.GetUserName(server);
        m_connect.password.SetPlainText(logins.GetPassword(server).c_str());

        if ((m_connect.database.empty() || m_connect.user.empty()) && configFile) {
            m_connect.host = m_config.GetString("DB", "Host", "localhost");
            m_connect.port = static_cast<uint16_t>(m_config.GetInt("DB", "Port", 3050));
        }
    } catch (...) {
        Convert("IFactoryBuilder::Init");
    }

    SDLogPPDebug("LFactoryBuilderImpl::Init - attempting connection");
    // Null keeps the record completed above; a record passed here would overwrite it.
    if (!Connect(nullptr)) {
        SDLogPPDebug("LFactoryBuilderImpl::Init - connection failed");
        return false;
    }

    try {
        // Held across InitRepository's test and assignment of m_repository, so two Init calls on
        // one builder cannot both make the object. InitRepository does not take this lock itself,
        // so a direct caller has to see to that.
        QVFC::LSyncHold lock(m_lock);
        SDLogPPDebug("LFactoryBuilderImpl::Init - attempting load repository");
        if (!InitRepository(callback))
            SDLogPPDebug("LFactoryBuilderImpl::Init - load repository failed");
    } catch (...) {
        Convert("IFactoryBuilder::Init");
    }
    return true;
}

// Null tests the record already held. A given record is copied in before the test, so it replaces
// the old one even when the answer is false.
bool LFactoryBuilderImpl::TestSConnect(const QVDB::SConnect* connect)
{
    SDLOG_DEBUG("LFactoryBuilderImpl::TestSConnect");
    if (connect) {
        SDLogPPDebug("LFactoryBuilderImpl::Connect - pConnect is not NULL");
        m_connect.Copy(*connect);
    }
    if (!m_connect.database.empty() && !m_connect.user.empty())
        return true;
    SDLogPPErrorF("LFactoryBuilderImpl::Connect - DBName = %s", m_connect.database.c_str());
    return false;
}

bool LFactoryBuilderImpl::Connect(const QVDB::SConnect* connect)
{
    SDLOG_DEBUG("LFactoryBuilderImpl::Connect");
    if (!TestSConnect(connect))
        return false;
    return ConnectLocal();
}

bool LFactoryBuilderImpl::ConnectLocal()
{
    SDLOG_DEBUG("LFactoryBuilderImpl::ConnectLocal");
    try {
        // The handle's lock covers the whole swap, from closing the old database to opening the
        // new one. Close has to come before SetDatabase, because it closes whatever the handle
        // holds at that moment.
        DatabaseLock lock(*m_handle);
        (void)Close();  // ends the last connection; the new one below answers
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        // Placed in the handle before it is opened, and left there when EnsureDB or Open fails. A
        // database in the handle therefore does not prove a connection, and IsAvailable asks for
        // both.
        m_handle->SetDatabase(db);
        const std::string server = ServerText(m_connect);
        const std::string password = m_connect.password.GetPlainText();
        if (m_ensureDatabase) {
            std::string database = m_connect.database;
            if (db->EnsureDB(m_connect.user, password, database, server) == NGRepos::CRepositoryDB::eFailed)
                return false;
            // Written back so that any change EnsureDB made to the name reaches the catalog below
            // and later reconnects.
            m_connect.database = database;
        }
        const std::string catalog = CSandorianDBCreator::EnsuredSQLCatalog(m_connect.database);
        if (db->Open(m_connect.user, password, catalog, server, nullptr))
            return true;
        LogLocated(0, "Failed to open Repository DB", __LINE__, __PRETTY_FUNCTION__);
        return false;
    } catch (...) {
        // Convert never returns, so this path needs no result.
        Convert("LFactoryBuilderImpl::ConnectLocal");
    }
}

bool LFactoryBuilderImpl::Close()
{
    m_factories.clear();
    if (CSandorianDB* db = m_handle->GetDB()) {
        try {
            (void)db->Close();  // a connection's close writes nothing; the builder is closed either way
        } catch (...) {
            // A database that fails to close is left closed as far as we care.
        }
    }
    return true;
}

// An unknown number gives null, and null is not cached. The cache holds a counted reference, so
// repeated calls return the same factory until Close or the destructor clears it; the next call
// then makes a new one, while callers may still hold the old.
QVFC::TPtr<QVDB::IFactory> LFactoryBuilderImpl::GetFactory(int32_t id)
{
    const auto cached = m_factories.find(id);
    if (cached != m_factories.end())
        return cached->second;
    QVFC::TPtr<QVDB::IFactory> made;
    switch (id) {
    case QVDB::eIdentFactory:
        made = new LIdentFactoryImpl(m_handle);
        break;
    case QVDB::eBusinessFactory:
        made = new LBusinessFactoryImpl(m_handle);
        break;
    case QVDB::eUserFactory:
        made = new LUserFactoryImpl(m_handle);
        break;
    case QVDB::eCaseFactory:
        made = new LCaseFactoryImpl(m_handle);
        break;
    case QVDB::eTranscriptFactory:
        made = new LTranscriptFactoryImpl(m_handle);
        break;
    case QVDB::eDocumentFactory:
        made = new LDocumentFactoryImpl(m_handle);
        break;
    case QVDB::eQuarrelFactory:
        made = new LQuarrelFactoryImpl(m_handle);
        break;
    case QVDB::eIssueFactory:
        made = new LIssueFactoryImpl(m_handle);
        break;
    case QVDB::eAnnotationFactory:
        made = new LAnnotationFactoryImpl(m_handle);
        break;
    case QVDB::eIssueMarkFactory:
        made = new LIssueMarkFactoryImpl(m_handle);
        break;
    case QVDB::eSessionFactory:
        made = new LSessionFactoryImpl(m_handle);
        break;
    case QVDB::eServiceFactory:
        made = new LServiceFactoryImpl(m_handle);
        break;
    case QVDB::eSearchFactory:
        made = new LSearchFactoryImpl(m_handle);
        break;
    case QVDB::eGroupFactory:
        made = new LGroupFactoryImpl(m_handle);
        break;
    case QVDB::eLogFactory:
        made = new LLogFactoryImpl(m_handle);
        break;
    case QVDB::ePermissionFactory:
        made = new LPermissionFactoryImpl(m_handle);
        break;
    case QVDB::eRoleFactory:
        made = new LRoleFactoryImpl(m_handle);
        break;
    case QVDB::eDocTypeFactory:
        made = new LDocTypeFactoryImpl(m_handle);
        break;
    case QVDB::eUpgradeFactory:
        made = new LUpgradeFactoryImpl(m_handle);
        break;
    case QVDB::eWebSessionFactory:
        made = new LWebSessionFactoryImpl(m_handle);
        break;
    case QVDB::eWebSessionReportFactory:
        made = new LWebSessionReportFactoryImpl(m_handle);
        break;
    default:
        break;
    }
    if (made)
        m_factories[id] = made;
    return made;
}

bool LFactoryBuilderImpl::InitRepository(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    // The object's presence decides, not how its load went: once it is held, later calls answer
    // true without loading again and without using their callback.
    if (m_repository)
        return true;
    // Held even when its Init fails, so the caller can still read what it holds.
    QVFC::TPtr<LRepositoryImpl> repository = new LRepositoryImpl(m_handle);
    m_repository = repository.get();
    return repository->Init(std::move(callback));
}

// Like Commit and Rollback, this goes to the database now in the handle. A reconnect between
// StartTrans and Commit sends the commit to the new database, not to the one where the transaction
// began.
bool LFactoryBuilderImpl::StartTrans()
{
    if (CSandorianDB* db = m_handle->GetDB())
        (void)db->BeginTransaction();  // the builder answers true whatever happened; the begin logs its own failure
    return true;
}

bool LFactoryBuilderImpl::Commit()
{
    if (CSandorianDB* db = m_handle->GetDB())
        (void)db->CommitTransaction();  // the builder answers true whatever happened; the commit logs its own failure
    return true;
}

bool LFactoryBuilderImpl::Rollback()
{
    if (CSandorianDB* db = m_handle->GetDB())
        db->RollbackTransaction();
    return true;
}

bool LFactoryBuilderImpl::IsAvailable()
{
    CSandorianDB* db = m_handle->GetDB();
    return db && db->IsConnected();
}

}  // namespace NGDB
