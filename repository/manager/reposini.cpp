/*
 * Loads and saves the local cases kept below one settings key. Loading first parses the "MyCases"
 * list into numbers, then turns the subkeys that have a path into cases, marks those whose number
 * is in the list and hands them over to the repository. Saving goes the other way: name, matter
 * and path are written inside one batch, which is committed only when all three writes succeeded.
 * The list parser also serves the numbered user preferences, whose tokens are codes instead of
 * numbers.
 */
#include "repository/manager/reposini.h"

#include "base/sdlogger.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"

#include <algorithm>
#include <cstdlib>

namespace NGRepos {
namespace {

constexpr uint32_t kValueRoom = 256;  // 255 characters and the zero
constexpr const char* kSeparators = " |,.;:";

bool IniListHolds(const std::vector<QVFC::LIdent>& list, const QVFC::LIdent& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

std::string CDrxSettingsKey::Read(const char* name)
{
    std::string text;
    GetString(name, text, "", kValueRoom);
    return text;
}

void ParseCaseIdList(const std::string& text, std::vector<QVFC::LIdent>& list, bool numeric)
{
    size_t start = 0;
    // Each round skips separators and then cuts one token, so a run of separators yields no empty
    // token: "12, 7||9" gives 12, 7 and 9. A trailing separator ends the loop through the npos
    // test.
    while (start < text.size()) {
        start = text.find_first_not_of(kSeparators, start);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(kSeparators, start);
        if (end == std::string::npos)
            end = text.size();
        const std::string token = text.substr(start, end - start);
        start = end;
        QVFC::LIdent id;
        // atol stops at the first character that is not a digit and answers 0 for a token without
        // leading digits.
        if (numeric)
            id.SetNumber(static_cast<uint32_t>(std::atol(token.c_str())));
        else if (!id.SetFromCode(QVFC::LString(token)))
            id.Clear();
        if (!id.IsEmpty())
            list.push_back(id);
    }
}

void ReadMyCasesPreferences(QVDB::IUser& user, std::vector<QVFC::LIdent>& list)
{
    // The numbering must have no gap: with "MyCases.0" and "MyCases.2" set but "MyCases.1" empty,
    // only the first is read.
    for (int n = 0;; ++n) {
        const QVFC::LString value = user.GetPref(QVFC::LString::MakeFormatted("MyCases.%d", n));
        if (value.empty())
            break;
        ParseCaseIdList(value, list, false);
    }
}

bool WriteNameMatter(const QVFC::LIdent& caseId, CDrxSettingsKey& settings, const std::string& name,
                     const std::string& matter)
{
    CDrxSettingsKey entry(QVFC::LString::MakeFormatted("%s\\%d", settings.GetKeyName().c_str(),
                                                       static_cast<int32_t>(caseId.AsNumber())));
    const bool named = entry.Write("Name", name);
    // The second write comes before the && so that it is tried even when the first one failed.
    return entry.Write("Matter", matter) && named;
}

void CLocalReposINI::LoadCases(CRepository& repository)
{
    std::vector<QVFC::LIdent> myCases;
    ParseCaseIdList(Read("MyCases"), myCases, true);

    std::vector<std::string> names;
    GetSubkeyNames(names);
    for (const std::string& name : names) {
        CDrxSettingsKey entry(GetKeyName() + "\\" + name);
        const std::string path = entry.Read("Path");
        if (path.empty())
            continue;
        auto theCase = std::make_unique<CCase>(&repository, path);
        theCase->m_Id.SetNumber(static_cast<uint32_t>(std::atol(name.c_str())));
        theCase->m_strName = entry.Read("Name");
        theCase->m_strMatter = entry.Read("Matter");
        // Membership is tested on the number just parsed from the subkey name, so m_Id must be set
        // before this line.
        if (IniListHolds(myCases, theCase->m_Id))
            theCase->m_nFlags |= CCase::kMyCases;
        repository.AddCase(std::move(theCase));
    }
}

bool CLocalReposINI::SaveCase(const CCase& theCase, const CUpdatableCaseInfo* info)
{
    if (theCase.m_bRemoved)
        SDLOG_ERROR("Cases which have been removed should not be saved to the registry");
    // The batch must exist before the first write, or the name and matter would be stored even if
    // the path then failed.
    SettingsBatch batch;
    bool written = WriteNameMatter(theCase.m_Id, *this, info ? info->m_strName : theCase.m_strName,
                                   info ? info->m_strMatter : theCase.m_strMatter);
    CDrxSettingsKey entry(QVFC::LString::MakeFormatted("%s\\%d", GetKeyName().c_str(),
                                                       static_cast<int32_t>(theCase.m_Id.AsNumber())));
    written = entry.Write("Path", theCase.m_strPath) && written;
    if (written && batch.Commit())
        return true;
    SDLogPPErrorF("Unable to write the entry of local case %u", theCase.m_Id.AsNumber());
    return false;
}

}  // namespace NGRepos
