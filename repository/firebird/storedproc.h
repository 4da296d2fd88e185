// StoredProc: the calls of the repository's selectable stored procedures.
// Each builds its SQL with the identifiers written as SQL literals, runs on
// the given client transaction (null: the external one while it is started,
// else one of its own of the write kind) and gives the first row's result
// column. Errors are raised with "StoredProc::<operation>" as the where text.
#pragma once

#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "platform/ibpp/ibpp.h"

#include <cstdint>

namespace QVDB {

class IDatabase;

class StoredProc {
public:
    // A helper of that database object, which it never outlives.
    explicit StoredProc(IDatabase& db) : m_db(db) {}
    StoredProc(const StoredProc&) = delete;
    StoredProc& operator=(const StoredProc&) = delete;

    // True when SUCCESS is not 0; false when it is 0 or no row comes back.
    bool AddCaseUser(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr = nullptr);
    bool RemoveCaseUser(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr = nullptr);
    bool AddBusinessUser(const QVFC::LIdent& business, const QVFC::LIdent& user,
                         const IBPP::Transaction& tr = nullptr);
    bool RemoveBusinessUser(const QVFC::LIdent& business, const QVFC::LIdent& user,
                            const IBPP::Transaction& tr = nullptr);
    bool AddSessionUser(const QVFC::LIdent& session, const QVFC::LIdent& user, const IBPP::Transaction& tr = nullptr);
    bool RemoveSessionUser(const QVFC::LIdent& session, const QVFC::LIdent& user,
                           const IBPP::Transaction& tr = nullptr);
    // RL_UID; -1 when no row comes back.
    int32_t GetImplicitBusinessRole(const QVFC::LIdent& business, const QVFC::LIdent& user,
                                    const IBPP::Transaction& tr = nullptr);
    int32_t GetImplicitCaseRole(const QVFC::LIdent& caseId, const QVFC::LIdent& user,
                                const IBPP::Transaction& tr = nullptr);
    bool SetCaseFlags(const QVFC::LIdent& caseId, const QVFC::LIdent& user, int32_t flags,
                      const IBPP::Transaction& tr = nullptr);
    bool ResetCaseFlags(const QVFC::LIdent& caseId, const QVFC::LIdent& user, int32_t flags,
                        const IBPP::Transaction& tr = nullptr);
    // The lease is 30 (minutes), fixed.
    bool RenewCaseLease(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr = nullptr);

    // The SQL text of a two-identifier call: "SELECT <column> FROM <proc>( a, b );".
    static QVFC::LString CallText(const char* column, const char* proc, const QVFC::LIdent& a,
                                  const QVFC::LIdent& b);

private:
    int32_t Call(const char* method, const QVFC::LString& sql, const char* column, int32_t none,
                 const IBPP::Transaction& tr);
    bool CallSuccess(const char* method, const char* proc, const QVFC::LIdent& a, const QVFC::LIdent& b,
                     const IBPP::Transaction& tr);

    IDatabase& m_db;
};

}  // namespace QVDB
