// The user's preferences (QVUSERPREF) and the lists kept in them.
#include "repository/business/user.h"

#include "repository/firebird/user/prefslists.h"
#include "util/db/sandoriandb.h"

#include <cstdlib>

namespace NGDB {

QVFC::LString LUserImpl::GetPref(const QVFC::LString& key)
{
    QVFC::LString value;
    const std::string sql = "SELECT " + Name("UP_VALUE") + " FROM " + Name("QVUSERPREF") + " WHERE " +
                            Name("UP_UUID") + " = " + P(1) + " AND " + Name("UP_KEY") + " = " + P(2);
    ReadLocked("LUserImpl::GetPref", [&] {
        if (!DoOpen(sql, {IdentValue(uid), ado::Variant(std::string(key))}) || !MoveFirst())
            return;
        // Should a key have several rows, the last one wins.
        do {
            value = ReadText("UP_VALUE");
        } while (MoveNext());
    });
    return value;
}

void LUserImpl::SetPref(const QVFC::LString& key, const QVFC::LString& value)
{
    // The old value goes in the same transaction as the new one comes, so
    // that a refused store keeps it.
    CTransaction transaction(m_database->GetDB());
    if (!DeletePref(key) ||
        !Execute("INSERT INTO " + Name("QVUSERPREF") + " (" + Names({"UP_UUID", "UP_KEY", "UP_VALUE"}) +
                     ") VALUES (" + P(1) + ", " + P(2) + ", " + P(3) + ")",
                 {IdentValue(uid), ado::Variant(std::string(key)), ado::Variant(std::string(value))}))
        return;  // rolled back as the transaction ends
    (void)transaction.Commit();  // the commit logs its failure; SetPref answers nothing
}

void LUserImpl::RemovePref(const QVFC::LString& key)
{
    (void)DeletePref(key);  // the statement logs its failure; RemovePref answers nothing
}

bool LUserImpl::DeletePref(const QVFC::LString& key)
{
    return Execute("DELETE FROM " + Name("QVUSERPREF") + " WHERE " + Name("UP_UUID") + " = " + P(1) + " AND " +
                       Name("UP_KEY") + " = " + P(2),
                   {IdentValue(uid), ado::Variant(std::string(key))});
}

void LUserImpl::GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& prefs)
{
    const std::string sql = "SELECT " + Names({"UP_KEY", "UP_VALUE"}) + " FROM " + Name("QVUSERPREF") + " WHERE " +
                            Name("UP_UUID") + " = " + P(1);
    ReadLocked("LUserImpl::GetAllPrefs", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            // A key the map holds already keeps its value.
            prefs.emplace(ReadText("UP_KEY"), ReadText("UP_VALUE"));
        } while (MoveNext());
    });
}

void LUserImpl::SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& prefs)
{
    for (const auto& [key, value] : prefs)
        SetPref(key, value);
}

void LUserImpl::GetMyCases(std::vector<QVFC::LIdent>& cases)
{
    for (int32_t n = 0;; ++n) {
        const QVFC::LString chunk = GetPref(QVDB::MyCasesKey(n));
        if (chunk.empty())
            break;
        QVDB::ParseMyCasesChunk(chunk, cases);
    }
}

void LUserImpl::SetMyCases(const std::vector<QVFC::LIdent>& cases)
{
    const std::vector<QVFC::LString> chunks = QVDB::ChunkMyCases(cases);
    if (chunks.empty())
        return;
    int32_t n = 0;
    for (const QVFC::LString& chunk : chunks)
        SetPref(QVDB::MyCasesKey(n++), chunk);
    // The empty chunk after the last ends the list; chunks stored before
    // under higher numbers are never read.
    SetPref(QVDB::MyCasesKey(n), QVFC::LString());
}

void LUserImpl::GetCaseIssuePrefs(const QVFC::LIdent& caseUid, std::vector<int32_t>& issues,
                                  std::vector<bool>& active, int32_t& primary)
{
    const QVFC::LString prefix = QVDB::CaseIssuePrefix(caseUid);
    QVDB::ParseCaseIssues(GetPref(prefix + ".CurrentIssues"), issues);
    QVDB::ParseActiveIssues(GetPref(prefix + ".ActiveIssues"), active);
    primary = std::atoi(GetPref(prefix + ".PrimaryIssue").c_str());
}

void LUserImpl::SetCaseIssuePrefs(const QVFC::LIdent& caseUid, const std::vector<int32_t>& issues,
                                  const std::vector<bool>& active, int32_t primary)
{
    const QVFC::LString prefix = QVDB::CaseIssuePrefix(caseUid);
    SetPref(prefix + ".CurrentIssues", QVDB::FormatCaseIssues(issues));
    SetPref(prefix + ".ActiveIssues", QVDB::FormatActiveIssues(active));
    SetPref(prefix + ".PrimaryIssue", QVFC::LString::MakeFormatted("%d", primary));
}

}  // namespace NGDB
