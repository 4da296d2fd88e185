#include "repository/business/repository.h"

#include "base/sdlogger.h"
#include "repository/business/repquerysets.h"
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryupgraderules.h"

namespace NGDB {

LRepositoryImpl::LRepositoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}

LRepositoryImpl::~LRepositoryImpl()
{
    SDLogPPDebug("__thiscall NGDB::LRepositoryImpl::~LRepositoryImpl(void)");
    SDLogPPInfo("Releasing memory for repository " + uid.ToCode());
}

int32_t LRepositoryImpl::AuthModeOf(const QVFC::LString& value)
{
    if (value.CompareNoCase("insecure") == 0)
        return eAuthInsecure;
    if (value.CompareNoCase("negotiate") == 0)
        return eAuthNegotiate;
    if (value.CompareNoCase("kerberos") == 0)
        return eAuthKerberos;
    return eAuthPassword;
}

bool LRepositoryImpl::Store(int32_t)
{
    return Execute("UPDATE " + Name("QVREPOSITORY") + " SET " + Name("R_NAME") + " = " + P(1),
                   {ado::Variant(std::string(name))});
}

QVFC::LString LRepositoryImpl::GetOption(const QVFC::LString& key)
{
    QVFC::LString value;
    const std::string sql = "SELECT " + Name("RO_VALUE") + " FROM " + Name("QVREPOPTIONS") + " WHERE " +
                            Name("RO_KEY") + " = " + P(1);
    ReadLocked("LRepositoryImpl::GetOption", [&] {
        if (!DoOpen(sql, {ado::Variant(std::string(key))}) || !MoveFirst())
            return;
        do {
            value = ReadText("RO_VALUE");
        } while (MoveNext());
    });
    return value;
}

bool LRepositoryImpl::RemoveOption(const QVFC::LString& key)
{
    return Execute("DELETE FROM " + Name("QVREPOPTIONS") + " WHERE " + Name("RO_KEY") + " = " + P(1),
                   {ado::Variant(std::string(key))});
}

bool LRepositoryImpl::AddOption(const QVFC::LString& key, const QVFC::LString& value, bool encipher)
{
    (void)RemoveOption(key);  // Execute logs a failed delete; the insert answers
    const QVFC::LString stored = encipher ? db_encrypt(value, 64) : value;
    return Execute("INSERT INTO " + Name("QVREPOPTIONS") + " ( " + Names({"RO_KEY", "RO_VALUE"}) + " ) VALUES ( " +
                       P(1) + ", " + P(2) + " )",
                   {ado::Variant(std::string(key)), ado::Variant(std::string(stored))});
}

QVFC::TPtr<QVDB::IUserSessionManager> LRepositoryImpl::GetUserSessionManager()
{
    return m_database ? m_database->GetUserSessionManager() : nullptr;
}

bool LRepositoryImpl::CheckWebSessionAccess(const QVFC::LIdent& caseId, const QVFC::LIdent& user)
{
    CRepWebSessionAccessQuerySet set(m_database ? m_database->GetDB() : nullptr);
    return set.CountSessions(m_strClientIdentity, user.AsNumber(), caseId.AsNumber()) <= 1;
}

bool LRepositoryImpl::SetSessionTimeout(int32_t seconds)
{
    CSessionTimeoutOptionQuerySet set(m_database ? m_database->GetDB() : nullptr);
    const bool ok = set.SetTimeout(seconds);
    (void)set.Close();  // always true; SetTimeout answered for the write
    return ok;
}

int32_t LRepositoryImpl::GetSessionTimeout()
{
    return CSessionTimeoutOptionQuerySet::ReadTimeout(m_database ? m_database->GetDB() : nullptr);
}

bool LRepositoryImpl::InitRead()
{
    bool read = false;
    try {
        const std::string sql = "SELECT " + Names({"R_NAME", "R_VERSION", "R_MINORVERSION", "R_UID", "R_QVC_UID"}) +
                                " FROM " + Name("QVREPOSITORY");
        if (!DoOpen(sql)) {
            SDLogPP(3, "LRepositoryImpl::Init - Failed to open repository table.");
        } else if (!MoveFirst()) {
            SDLogPPDebug("LRepositoryImpl::Init - No rows in repository table");
        } else {
            m_fVersion = static_cast<float>(ReadLong("R_VERSION"));
            m_nMinorVersion = ReadLong("R_MINORVERSION");
            name = ReadText("R_NAME");
            uid.SetNumber(static_cast<uint32_t>(ReadLong("R_UID")));
            if (!m_centralUid.SetFromHex(ReadText("R_QVC_UID")))
                m_centralUid = QVFC::LIdent();
            (void)Close();  // always true; the row was only read
            m_nAuthMode = AuthModeOf(GetOption("auth_mode"));
            read = true;
        }
    } catch (const QVDB::Exception&) {
        (void)Close();  // always true; the exception is passed on
        throw;
    } catch (...) {
        (void)Close();  // always true; the exception is passed on
        QVDB::ThrowUnknownEx("LRepositoryImpl::Init");
    }
    (void)Close();  // always true; the row was only read
    return read;
}

bool LRepositoryImpl::Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    bool read = false;
    try {
        read = InitRead();
        const auto rules = callback ? callback->GetRules() : nullptr;
        if (rules && dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForClientsSeekingRepositories*>(rules.get())) {
            // Locating repositories never prompts or upgrades.
            if (m_fVersion != 1.0f || m_nMinorVersion != 12)
                SDLogPPF(2,
                         "We are bypassing schema validation so that we don't need to prompt or auto-upgrade during "
                         "a locate operation. Expected: %d.%d DB: %d.%d",
                         1, 12, static_cast<int>(m_fVersion), m_nMinorVersion);
        } else {
            uint32_t major = static_cast<uint32_t>(m_fVersion);
            uint32_t minor = static_cast<uint32_t>(m_nMinorVersion);
            CheckVersion(major, minor, callback);
            m_fVersion = static_cast<float>(major);
            m_nMinorVersion = static_cast<int32_t>(minor);
        }
    } catch (const QVDB::Exception&) {
        (void)Close();  // always true; the exception is passed on
        throw;
    } catch (...) {
        (void)Close();  // always true; the exception is passed on
        QVDB::ThrowUnknownEx("LRepositoryImpl::Init");
    }
    (void)Close();  // always true; the row was only read
    return read;
}

void LRepositoryImpl::CheckVersion(uint32_t& major, uint32_t& minor,
                                   std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback)
{
    const bool given = static_cast<bool>(callback);
    if (!callback)
        callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(
            std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForTertiaryClients>());
    callback->SetRulesOption2(IsRemoteAccess());
    if (IsRemoteAccess())
        callback->SetRulesOption4(false);
    if (auto* base = dynamic_cast<NGRepos::CBaseRepositoryDBUpgradeRules*>(callback->GetRules().get()))
        base->m_strRepositoryName = name;
    const bool belowCurrent = major < 2 && minor < NGRepos::kRepositoryMinorVersion;
    auto* db = dynamic_cast<NGRepos::CRepositoryDB*>(m_database ? m_database->GetDB() : nullptr);
    if (!db || !db->Upgrade(major, minor, callback)) {
        const std::string text = given ? callback->GetMessageText()
                                       : std::string("An error occurred while attempting to gain access to the "
                                                     "repository for version verification.");
        QVDB::ThrowApplEx("IRepository::_CheckVersion", 16, 0, text.c_str());
    }
    // An offline copy brought up to date learns its domain's SID now.
    if (belowCurrent &&
        dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForSecondaryOfflineClients*>(callback->GetRules().get()))
        RefreshDirectorySid();
}

void LRepositoryImpl::RefreshDirectorySid()
{
    QVDB::IFactoryBuilder* builder = m_database ? m_database->GetBuilder() : nullptr;
    QVFC::TPtr<QVDB::IFactory> factory = builder ? builder->GetFactory(QVDB::eUserFactory) : nullptr;
    auto* users = dynamic_cast<QVDB::IUserFactory*>(factory.get());
    if (!users)
        return;
    try {
        users->UpdateADSid(IsRemoteAccess() ? 1 : 0);
    } catch (const QVDB::Exception& e) {
        SDLogPPErrorF("%s, type=%d, code=%d", e.GetWhere().c_str(), e.GetCategory(), e.GetCode());
    } catch (...) {
        // Reported here; the version check goes on.
        SDLogPPError("failed to update addomid");
    }
}

}  // namespace NGDB
