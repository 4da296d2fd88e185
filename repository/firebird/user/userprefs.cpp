// The user object's preferences, and the two lists kept in them: the user's
// own case list and the current issues of each case.
#include "repository/firebird/user/luserimpl.h"
#include "repository/firebird/user/user_p.h"

namespace QVDB {

using namespace userdetail;

QVFC::LString LUserImpl::GetPref(const QVFC::LString& key)
{
    const std::string sql = "SELECT up_value FROM QVUserPref WHERE up_uuid = " + Lit(uid) + " AND up_key = ?;";
    return RunOperation(*m_database, "IUser", "GetPref", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Set(1, key);
        st->Execute();
        QVFC::LString value;
        // Should there be several rows, the last one wins.
        while (st->Fetch())
            ReadText(st, "UP_VALUE", value);
        return value;
    });
}

void LUserImpl::RemovePref(const QVFC::LString& key)
{
    RemovePrefIn(key, nullptr);
}

void LUserImpl::RemovePrefIn(const QVFC::LString& key, const IBPP::Transaction& tr)
{
    const std::string sql = "DELETE FROM QVUserPref WHERE up_uuid = " + Lit(uid) + " AND up_key = ?;";
    RunOperation(
        *m_database, "IUser", "RemovePref", TransKind::Write,
        [&](DbOperation& op) {
            IBPP::Statement st = op.NewStatement();
            st->Prepare(sql);
            st->Set(1, key);
            st->Execute();
        },
        tr);
}

void LUserImpl::SetPref(const QVFC::LString& key, const QVFC::LString& value)
{
    // The old value goes in the same transaction as the new one comes, so
    // that a failing store keeps it; one row per key remains.
    const std::string sql = "INSERT INTO QVUserPref (up_uuid, up_key, up_value) VALUES (" + Lit(uid) + ", ?, ?);";
    RunOperation(*m_database, "IUser", "SetPref", TransKind::Write, [&](DbOperation& op) {
        RemovePrefIn(key, op.Transaction());
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Set(1, key);
        st->Set(2, value);
        st->Execute();
    });
}

void LUserImpl::GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& prefs)
{
    const std::string sql = "SELECT up_key, up_value FROM QVUserPref WHERE up_uuid = " + Lit(uid) + ";";
    RunOperation(*m_database, "IUser", "GetAllPrefs", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            // A key the map holds already keeps its value.
            prefs.emplace(Text(st, "UP_KEY"), Text(st, "UP_VALUE"));
        }
    });
}

void LUserImpl::GetMyCases(std::vector<QVFC::LIdent>& cases)
{
    // The list ends at the first empty chunk.
    for (int32_t n = 0;; ++n) {
        const QVFC::LString chunk = GetPref(MyCasesKey(n));
        if (chunk.empty())
            break;
        ParseMyCasesChunk(chunk, cases);
    }
}

void LUserImpl::SetMyCases(const std::vector<QVFC::LIdent>& cases)
{
    const std::vector<QVFC::LString> chunks = ChunkMyCases(cases);
    if (chunks.empty())
        return;
    int32_t n = 0;
    for (const QVFC::LString& chunk : chunks)
        SetPref(MyCasesKey(n++), chunk);
    // The empty chunk after the last ends the list; chunks stored before
    // under higher numbers are never read.
    SetPref(MyCasesKey(n), QVFC::LString());
}

void LUserImpl::SetCaseIssues(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                              const std::vector<bool>& /*active*/, int32_t /*primary*/)
{
    SetPref(CaseIssuesKey(caseUid), FormatCaseIssues(issues));
}

void LUserImpl::GetCaseIssues(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues,
                              std::vector<bool>& /*active*/, int32_t& /*primary*/)
{
    ParseCaseIssues(GetPref(CaseIssuesKey(caseUid)), issues);
}

}  // namespace QVDB
