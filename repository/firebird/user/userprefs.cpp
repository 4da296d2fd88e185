// The user object's preferences, and the two lists kept in them: the user's
// own case list and the current issues of each case.
#include "repository/firebird/user/luserimpl.h"
#include "repository/firebird/user/user_p.h"

#include <cctype>
#include <list>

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

QVFC::LString MyCasesKey(int32_t chunk)
{
    return QVFC::LString::MakeFormatted("MyCases.%d", chunk);
}

std::vector<QVFC::LString> ChunkMyCases(const std::vector<QVFC::LIdent>& cases)
{
    std::vector<QVFC::LString> chunks;
    QVFC::LString chunk;
    for (const QVFC::LIdent& id : cases) {
        const QVFC::LString item = id.ToCode() + " ";
        // An item too long for any chunk gets one of its own: an empty
        // chunk before it would end the list.
        if (!chunk.empty() && item.size() + chunk.size() >= kMyCasesChunkLimit) {
            chunks.push_back(chunk);
            chunk.clear();
        }
        chunk += item;
    }
    if (!chunk.empty())
        chunks.push_back(chunk);
    return chunks;
}

void ParseMyCasesChunk(const QVFC::LString& chunk, std::vector<QVFC::LIdent>& cases)
{
    std::list<QVFC::LString> tokens;
    chunk.Tokenize(" |,.;:", tokens);
    for (const QVFC::LString& token : tokens) {
        QVFC::LIdent id;
        id.SetFromCode(token);
        if (!id.IsEmpty())
            cases.push_back(id);
    }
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

QVFC::LString CaseIssuesKey(const QVFC::LIdent& caseUid)
{
    return "Case.0x" + caseUid.ToHex() + ".CurrentIssues";
}

QVFC::LString FormatCaseIssues(const std::vector<int32_t>& issues)
{
    QVFC::LString value;
    for (size_t i = 0; i < issues.size(); ++i) {
        QVFC::LIdent id;
        id.SetNumber(static_cast<uint32_t>(issues[i]));
        if (i > 0)
            value += ", ";
        value += "0x" + id.ToHex();
    }
    value += ";";
    return value;
}

void ParseCaseIssues(const QVFC::LString& value, std::vector<int32_t>& issues)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0;
    const size_t n = value.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(value[i])))
            ++i;
        if (i >= n || !std::isdigit(static_cast<unsigned char>(value[i])))
            break;
        if (i + 1 < n && value[i + 1] == 'x') {
            size_t end = i + 2;
            while (end < n && isHex(value[end]))
                ++end;
            QVFC::LIdent id;
            id.SetFromHex(value.substr(i + 2, end - i - 2));
            issues.push_back(static_cast<int32_t>(id.AsNumber()));
            i = end;
        } else {
            // A digit without "x" is never written; step over it so that
            // reading always moves on.
            ++i;
        }
        while (i < n && !isHex(value[i]))
            ++i;
    }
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
