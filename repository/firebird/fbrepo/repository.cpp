// The repository record.
#include "repository/firebird/fbrepo/repository.h"

#include "repository/firebird/dbcrypt.h"

namespace QVDB {

namespace {

constexpr const char* kRepositoryIface = "IRepository";
// The text form of enciphered option values: Base64.
constexpr int kOptionCipherMode = 64;

}  // namespace

LRepositoryImpl::LRepositoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LRepositoryImpl::~LRepositoryImpl()
{
    QVFC::LTrace trace("LRepositoryImpl", "~LRepositoryImpl");
    trace.Test("Releasing memory for repository %s", uid.ToCode().c_str());
}

bool LRepositoryImpl::Init()
{
    return RunOperation(*m_database, kRepositoryIface, "Init", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("SELECT r_name, r_version, r_uid FROM QVRepository;");
        st->Execute();
        if (!st->Fetch())
            return false;
        float version = 0.0f;
        st->Get("R_VERSION", version);
        _CheckVersion(version);
        m_version = version;
        st->Get("R_NAME", GetName());
        QVFC::LString hex;
        if (!st->Get("R_UID", hex))
            uid.SetFromHex(hex);
        m_authMode = _ReadAuthMode();
        return true;
    });
}

void LRepositoryImpl::_CheckVersion(float version)
{
    // The whole part must be 1; tested on the range so that no float is
    // converted to an integer it does not fit.
    if (version >= 1.0f && version < 2.0f)
        return;
    const QVFC::LString message = QVFC::LString::MakeFormatted(
        "The repository version (%4.1f) is incompatible (expected %4.1f)", static_cast<double>(version),
        static_cast<double>(kExpectedVersion));
    ThrowApplEx("IRepository::_CheckVersion", kCodeVersion, 0, message.c_str());
}

int32_t LRepositoryImpl::_ReadAuthMode()
{
    const QVFC::LString value = GetOption("auth_mode");
    if (value.CompareNoCase("insecure") == 0)
        return eAuthInsecure;
    if (value.CompareNoCase("negotiate") == 0)
        return eAuthNegotiate;
    if (value.CompareNoCase("kerberos") == 0)
        return eAuthKerberos;
    return eAuthPassword;
}

bool LRepositoryImpl::Store(int32_t /*option*/)
{
    return RunOperation(*m_database, kRepositoryIface, "Store", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // Every row: the table holds the one repository row.
        st->Prepare("UPDATE QVRepository SET r_name = ?;");
        st->Set(1, static_cast<const std::string&>(GetName()));
        st->Execute();
        return true;
    });
}

bool LRepositoryImpl::Delete()
{
    return false;
}

QVFC::LString LRepositoryImpl::GetOption(const QVFC::LString& key)
{
    return RunOperation(*m_database, kRepositoryIface, "GetOption", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("SELECT ro_value FROM QVRepOptions WHERE ro_key = ?;");
        st->Set(1, static_cast<const std::string&>(key));
        st->Execute();
        QVFC::LString value;
        while (st->Fetch())
            st->Get("RO_VALUE", value);
        return value;
    });
}

bool LRepositoryImpl::AddOption(const QVFC::LString& key, const QVFC::LString& value, bool encipher)
{
    // The old row goes in the same transaction as the new one comes in, so
    // that a value the database refuses leaves the old one in place.
    return RunOperation(*m_database, kRepositoryIface, "AddOption", TransKind::Write, [&](DbOperation& op) {
        DeleteOption(op, key);
        const QVFC::LString stored = encipher ? db_encrypt(value, kOptionCipherMode) : value;
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO QVRepOptions (ro_key, ro_value) VALUES (?, ?);");
        st->Set(1, static_cast<const std::string&>(key));
        st->Set(2, static_cast<const std::string&>(stored));
        st->Execute();
        return true;
    });
}

bool LRepositoryImpl::RemoveOption(const QVFC::LString& key)
{
    return RunOperation(*m_database, kRepositoryIface, "RemoveOption", TransKind::Write, [&](DbOperation& op) {
        DeleteOption(op, key);
        return true;
    });
}

void LRepositoryImpl::DeleteOption(DbOperation& op, const QVFC::LString& key)
{
    IBPP::Statement st = op.NewStatement();
    st->Prepare("DELETE FROM QVRepOptions WHERE ro_key = ?;");
    st->Set(1, static_cast<const std::string&>(key));
    st->Execute();
}

}  // namespace QVDB
