// LRepositoryImpl: the repository record of the Firebird back end, the one
// row of QVRepository (identifier, name, schema version), the repository's
// options (QVRepOptions) and the logon mode the option "auth_mode" selects.
//
// Ownership: made once per factory builder, which runs Init before it hands
// the record out; it holds the builder's database object for its life.
// Threads: no lock of its own; its statements run under the database
// object's lock. Version, mode, identifier and name are written by Init only.
// Failure: the database operations raise QVDB::Exception (where text
// "IRepository::<method>"); the version test raises category 3, code 16.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/irepository.h"

#include <cstdint>

namespace QVDB {

class LRepositoryImpl : public IRepository, public DBImpl {
public:
    // The schema versions this back end speaks: whole part 1.
    static constexpr float kExpectedVersion = 1.1f;
    static constexpr int32_t kSessionTimeout = 600;

    explicit LRepositoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LRepositoryImpl() override;

    // Reads the first QVRepository row, checks its version and reads the
    // logon mode. False, with nothing changed, when the table has no row.
    bool Init();
    // Raises the version error unless the version's whole part is 1.
    static void _CheckVersion(float version);
    // The logon mode of the current "auth_mode" option.
    int32_t _ReadAuthMode();

    float GetVersion() const { return m_version; }

    // 1: writes the name into every QVRepository row; true.
    bool Store(int32_t option) override;
    // 2: nothing is deleted; false.
    bool Delete() override;
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    int32_t GetAuthMode() override { return m_authMode; }
    void Reserved12(intptr_t) override {}
    void Reserved13(intptr_t) override {}
    void Reserved14(intptr_t) override {}
    QVFC::LString GetOption(const QVFC::LString& key) override;
    // Replaces the key's value, old row and new in one transaction: a value
    // the database refuses leaves the old one in place (within the external
    // transaction, the host's rollback does).
    bool AddOption(const QVFC::LString& key, const QVFC::LString& value, bool encipher) override;
    bool RemoveOption(const QVFC::LString& key) override;
    void Reserved18(intptr_t) override {}
    QVFC::LIdent GetUID() override { return uid; }
    void Reserved20(intptr_t) override {}
    // Web sessions are not kept by this back end: fixed answers.
    QVFC::TPtr<IUserSessionManager> GetUserSessionManager() override { return nullptr; }
    bool CheckWebSessionAccess(const QVFC::LIdent&, const QVFC::LIdent&) override { return true; }
    bool SetSessionTimeout(int32_t) override { return false; }
    int32_t GetSessionTimeout() override { return kSessionTimeout; }

private:
    // Deletes the key's rows within the operation's transaction.
    static void DeleteOption(DbOperation& op, const QVFC::LString& key);

    float m_version = 0.0f;
    int32_t m_authMode = eAuthPassword;
};

}  // namespace QVDB
