// The factory builder and the back end's entry.
#include "repository/firebird/fbrepo/factorybuilder.h"

#include "foundation/lfile.h"
#include "repository/firebird/fbcase/lcasefactoryimpl.h"
#include "repository/firebird/fbcase/lidentfactoryimpl.h"
#include "repository/firebird/fbrepo/getbuilder.h"
#include "repository/firebird/lbusiness.h"
#include "repository/firebird/lcontent.h"
#include "repository/firebird/ldocument.h"
#include "repository/firebird/llog.h"
#include "repository/firebird/lpermission.h"
#include "repository/firebird/lquarrel.h"
#include "repository/firebird/user/luserfactoryimpl.h"
#include "repository/firebird/fbrepo/repository.h"
#include "repository/firebird/fbrepo/role.h"
#include "repository/firebird/fbrepo/service.h"
#include "repository/firebird/fbrepo/session.h"

#include <cinttypes>
#include <cstring>

QVDB::IFactoryBuilder* GetBuilder(const QVDB::SConnect* connect)
{
    return new QVDB::LFactoryBuilderImpl(connect);
}

namespace QVDB {

namespace {

// The configuration file's section and keys, and the port never written out.
constexpr const char* kBuilderConfigSection = "DB";
constexpr const char* kBuilderDefaultHost = "localhost";
constexpr int32_t kBuilderDefaultPort = SConnectBase::kDefaultPort;

}  // namespace

QVFC::TPtr<IFactory> MakeFactory(int32_t id, const QVFC::TPtr<IDatabase>& database)
{
    switch (id) {
    case eIdentFactory:
        return new LIdentFactoryImpl(database);
    case eBusinessFactory:
        return new LBusinessFactoryImpl(database);
    case eUserFactory:
        return new LUserFactoryImpl(database);
    case eCaseFactory:
        return new LCaseFactoryImpl(database);
    case eTranscriptFactory:
        return new LTranscriptFactoryImpl(database);
    case eDocumentFactory:
        return new LDocumentFactoryImpl(database);
    case eQuarrelFactory:
        return new LQuarrelFactoryImpl(database);
    case eIssueFactory:
        return new LIssueFactoryImpl(database);
    case eAnnotationFactory:
        return new LAnnotationFactoryImpl(database);
    case eIssueMarkFactory:
        return new LIssueMarkFactoryImpl(database);
    case eSessionFactory:
        return new LSessionFactoryImpl(database);
    case eServiceFactory:
        return new LServiceFactoryImpl(database);
    case eSearchFactory:
        return new LSearchFactoryImpl(database);
    case eGroupFactory:
        return new LGroupFactoryImpl(database);
    case eLogFactory:
        return new LLogFactoryImpl(database);
    case ePermissionFactory:
        return new LPermissionFactoryImpl(database);
    case eRoleFactory:
        return new LRoleFactoryImpl(database);
    case eDocTypeFactory:
        return new LDocTypeFactoryImpl(database);
    default:
        return nullptr;
    }
}

LFactoryBuilderImpl::LFactoryBuilderImpl(const SConnect* connect)
{
    if (connect)
        m_connect.Copy(*connect);
    m_db = new IDatabase(this);
}

LFactoryBuilderImpl::~LFactoryBuilderImpl()
{
    QVFC::LTrace trace("IFactoryBuilder", "~IFactoryBuilderImpl");
    trace.Test("Destroying builder implementation @ 0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(this));
    m_factories.clear();
    m_repository = nullptr;
    // Factories and entities the host still holds keep the database object;
    // it must not reach back to a builder that is gone.
    if (m_db)
        m_db->ForgetBuilder();
    m_db = nullptr;
}

bool LFactoryBuilderImpl::Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> /*callback*/,
                               const char* configFile, bool /*flag*/)
{
    QVFC::LTrace trace("IFactoryBuilder", "Init");
    trace.Info("Loading QVDB configuration from '%s'", configFile ? configFile : "");
    constexpr const char* where = "IFactoryBuilder::Init";
    if (configFile) {
        try {
            // A missing file is not made: the defaults stand for it.
            QVFC::LPath path{QVFC::LString(configFile)};
            if (path.Exists())
                m_config.Open(configFile, false);
            if (m_connect.database.empty() || m_connect.user.empty()) {
                m_connect.host = m_config.GetString(kBuilderConfigSection, "Host", kBuilderDefaultHost);
                const int32_t port = m_config.GetInt(kBuilderConfigSection, "Port", kBuilderDefaultPort);
                // A port outside the range keeps the default.
                m_connect.port = port > 0 && port <= UINT16_MAX ? static_cast<uint16_t>(port)
                                                                : static_cast<uint16_t>(kBuilderDefaultPort);
            }
        } catch (const QVFC::LException& e) {
            trace.Error("The configuration file '%s' cannot be read", configFile);
            ThrowSystemEx(where, e);
        }
    }
    if (!Connect(nullptr))
        return false;
    try {
        LockHold hold(m_db->GetLock());
        LoadRepository();
    } catch (const IBPP::Exception& e) {
        ThrowDatabaseEx(where, e);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        ThrowUnknownEx(where);
    }
    return true;
}

bool LFactoryBuilderImpl::LoadRepository()
{
    if (m_repository)
        return true;
    // Kept only when its load did not raise: a repository refused for its
    // version must be refused again on the next Init.
    QVFC::TPtr<LRepositoryImpl> record = new LRepositoryImpl(m_db);
    const bool loaded = record->Init();
    m_repository = record;
    return loaded;
}

bool LFactoryBuilderImpl::Close()
{
    {
        std::lock_guard<std::mutex> hold(m_factoryLock);
        m_factories.clear();
    }
    // Disconnect never fails.
    if (m_db)
        m_db->Disconnect();
    return true;
}

bool LFactoryBuilderImpl::Connect(const SConnect* connect)
{
    QVFC::LTrace trace("FactoryBuilder", "Connect");
    if (connect)
        m_connect.Copy(*connect);
    if (m_connect.database.empty() || m_connect.user.empty())
        return false;
    constexpr const char* where = "IFactoryBuilder::Connect";
    try {
        LockHold hold(m_db->GetLock());
        const QVFC::LString server = m_connect.GetFormattedHost(false, true);
        QVFC::LString password = m_connect.password.GetPlainText();
        try {
            m_db->Connect(server, m_connect.database, m_connect.user, password, where);
        } catch (...) {
            explicit_bzero(password.data(), password.size());
            throw;
        }
        explicit_bzero(password.data(), password.size());
        const QVFC::LString target =
            m_connect.host.empty() ? m_connect.database : m_connect.host + ":" + m_connect.database;
        trace.Info("Connected to %s OK", target.c_str());
        return true;
    } catch (const IBPP::Exception& e) {
        ThrowDatabaseEx(where, e);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        ThrowUnknownEx(where);
    }
}

QVFC::TPtr<IFactory> LFactoryBuilderImpl::GetFactory(int32_t id)
{
    std::lock_guard<std::mutex> hold(m_factoryLock);
    const auto found = m_factories.find(id);
    if (found != m_factories.end() && found->second)
        return found->second;
    QVFC::TPtr<IFactory> factory = MakeFactory(id, m_db);
    if (factory)
        m_factories[id] = factory;
    return factory;
}

bool LFactoryBuilderImpl::StartTrans()
{
    m_db->Start();
    return true;
}

bool LFactoryBuilderImpl::Commit()
{
    m_db->Commit();
    return true;
}

bool LFactoryBuilderImpl::Rollback()
{
    m_db->Rollback();
    return true;
}

}  // namespace QVDB
