/*
 * Loads, saves and lists the characters of a case. One table of text columns drives both the
 * reading of a row into m_info and the writing back, and a save also refreshes the SortCache
 * column from the sort name. The active and group sets narrow the base set by adding restrictions
 * in their constructors. The display query goes another way: CDisplaySql builds a UNION statement
 * with bound values, OpenText runs it, and ReadDisplayInfo reads the current row by its column
 * aliases. The display vector orders such entries in memory.
 */
#include "binderdb/charactersets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "platform/ado/dialect.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <strings.h>

using namespace bndSchema;

namespace {

// The text members in the write order of the full record, by column.
struct SCharacterText {
    int column;
    // A pointer to member, so that one loop can reach the field in whichever record it works on,
    // as m_info.*t.member.
    std::string CCharacterBasicInfo::*member;
    bool shortList;  // also in the short column list
};

// The order matters to SetDataToRecordset, which writes SortCache right after the Comments entry.
// An entry marked true must also be among the columns the constructor adds in short mode, because
// LoadCurrentRecord reads it there.
const SCharacterText kCharacterTexts[] = {
    {Character::FirstName, &CCharacterBasicInfo::FirstName, true},
    {Character::LastName, &CCharacterBasicInfo::LastName, true},
    {Character::Role, &CCharacterBasicInfo::Role, true},
    {Character::Organization, &CCharacterBasicInfo::Organization, true},
    {Character::Phone, &CCharacterBasicInfo::Phone, true},
    {Character::Fax, &CCharacterBasicInfo::Fax, false},
    {Character::Cell, &CCharacterBasicInfo::Cell, false},
    {Character::Email, &CCharacterBasicInfo::Email, true},
    {Character::StreetAddress, &CCharacterBasicInfo::StreetAddress, false},
    {Character::City, &CCharacterBasicInfo::City, false},
    {Character::StateProvince, &CCharacterBasicInfo::StateProvince, false},
    {Character::PostalCode, &CCharacterBasicInfo::PostalCode, false},
    {Character::CountryRegion, &CCharacterBasicInfo::CountryRegion, false},
    {Character::Comments, &CCharacterBasicInfo::Comments, false},
    {Character::HomePhone, &CCharacterBasicInfo::HomePhone, true},
    {Character::HomeFax, &CCharacterBasicInfo::HomeFax, false},
    {Character::HomeCell, &CCharacterBasicInfo::HomeCell, false},
    {Character::HomeEmail, &CCharacterBasicInfo::HomeEmail, true},
    {Character::HomeStreetAddress, &CCharacterBasicInfo::HomeStreetAddress, false},
    {Character::HomeCity, &CCharacterBasicInfo::HomeCity, false},
    {Character::HomeStateProvince, &CCharacterBasicInfo::HomeStateProvince, false},
    {Character::HomePostalCode, &CCharacterBasicInfo::HomePostalCode, false},
    {Character::HomeCountryRegion, &CCharacterBasicInfo::HomeCountryRegion, false},
};

}  // namespace

void CCharacterBasicInfo::Log(const std::string& text) const {
    SDLogPPDebug(text);
}

// The saved SortCache column and the Title of a display entry made from a record both come from
// here, so a change of the rule leaves rows already saved with their old title until they are
// saved again.
std::string CCharacterBasicInfo::GetSortName() const {
    if (Type == 1)
        return Organization;
    std::string name;
    GetNameString(FirstName.c_str(), LastName.c_str(), name, kLastNameFirst);
    return name;
}

// ---- the table sets -------------------------------------------------------------

CCharacterQuerySet::CCharacterQuerySet(CBinderDB* db, int columnMode, CSortInfo* sort)
    : CBinderQuerySet(db, 1), m_bFull(columnMode != 1) {
    // These columns are present in both modes and cover the entries marked shortList plus the
    // numeric fields LoadCurrentRecord reads. A column read there but not added here would be
    // asked for without having been selected.
    for (int c : {Character::CharacterId, Character::Type, Character::FirstName, Character::LastName,
                  Character::Organization, Character::Role, Character::Phone, Character::Email, Character::Active,
                  Character::HomePhone, Character::HomeEmail, Character::FromIndex})
        AddField(kCharacter, c);
    // Any columnMode other than 1 gives the full list. SortCache is added for the save; loading
    // does not read it, since GetSortName works it out again from the names.
    if (m_bFull)
        for (int c : {Character::Fax, Character::Cell, Character::StreetAddress, Character::City,
                      Character::StateProvince, Character::PostalCode, Character::CountryRegion, Character::Comments,
                      Character::SortCache, Character::HomeFax, Character::HomeCell, Character::HomeStreetAddress,
                      Character::HomeCity, Character::HomeStateProvince, Character::HomePostalCode,
                      Character::HomeCountryRegion})
            AddField(kCharacter, c);
    if (sort)
        AddModifier(sort);
}

bool CCharacterQuerySet::LoadCurrentRecord() {
    // Fields are assigned one by one, so after a false return m_info can hold a mix of the new row
    // and the former content. Use it only after true.
    try {
        m_info.CharacterId = static_cast<uint32_t>(GetFieldLong(kCharacter, Character::CharacterId));
        m_nCurrentRowId = m_info.CharacterId;
        m_info.Type = static_cast<int32_t>(GetFieldLong(kCharacter, Character::Type));
        // In short mode the members outside the short list are skipped and keep what they held
        // before, which is empty text after ClearData.
        for (const SCharacterText& t : kCharacterTexts)
            if (m_bFull || t.shortList)
                m_info.*t.member = GetFieldString(kCharacter, t.column);
        // NULL counts as active, in line with CActiveCharactersQuerySet, which accepts Active = 1
        // or NULL. Saving such a record writes the 1 back.
        m_info.Active = IsFieldNull(kCharacter, Character::Active)
                            ? 1
                            : static_cast<int32_t>(GetFieldLong(kCharacter, Character::Active));
        m_info.FromIndex = static_cast<int32_t>(GetFieldLong(kCharacter, Character::FromIndex));  // NULL: 0
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CCharacterQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

bool CCharacterQuerySet::SetDataToRecordset() {
    try {
        // The first failed write ends the work: ok turns false, the loop stops and the final
        // return skips Active and FromIndex. CharacterId is not written here.
        bool ok = SetFieldLong(m_info.Type, kCharacter, Character::Type);
        for (const SCharacterText& t : kCharacterTexts) {
            if (!ok)
                break;
            ok = SetFieldString(m_info.*t.member, kCharacter, t.column);
            // The sort name is worked out from the names being saved, so SortCache cannot lag
            // behind them. It is written between Comments and HomePhone.
            if (ok && t.column == Character::Comments)
                ok = SetFieldString(m_info.GetSortName(), kCharacter, Character::SortCache);
        }
        return ok && SetFieldLong(m_info.Active, kCharacter, Character::Active) &&
               SetFieldLong(m_info.FromIndex, kCharacter, Character::FromIndex);
    } catch (const std::exception&) {
        SDLOG_ERROR("CCharacterQuerySet::SetDataToRecordset - failed to set appropriate information.");
        return false;
    }
}

void CCharacterQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    // A fresh record has CharacterId all ones, Type 0 and Active 1, so a new character starts out
    // as an active person.
    m_info = CCharacterBasicInfo();
}

bool CCharacterQuerySet::OpenForCharacter(uint32_t characterId) {
    // A set that cannot be closed is left with its restrictions unchanged. On an active set the
    // Active test is replaced too, so an inactive character can also be found by its id.
    if (IsOpen() && !Close())
        return false;
    // Only the restrictions go: the sort orders stay.
    std::vector<CSortInfo> sorts;
    // The sort orders are copied by value, as the list holds pointers and ResetModifiers empties
    // it before they are added again.
    for (const CSortInfo* s : m_aSortOrders)
        sorts.push_back(*s);
    ResetModifiers();
    for (CSortInfo& s : sorts)
        AddModifier(&s);
    CDataRestriction byId(kCharacter, Character::CharacterId, static_cast<long>(characterId));
    AddModifier(&byId);
    return Open();
}

CActiveCharactersQuerySet::CActiveCharactersQuerySet(CBinderDB* db, int columnMode, CSortInfo* sort)
    : CCharacterQuerySet(db, columnMode, sort) {
    // Together the two restrictions read (Active = 1 OR Active IS NULL). The brackets are needed
    // because further restrictions follow in the derived set: without them the OR would let rows
    // past the group test.
    CDataRestriction active(kCharacter, Character::Active, 1L);
    active.m_nOpenBrackets = 1;
    active.m_bOrWithNext = true;
    AddModifier(&active);
    CDataRestriction isNull(kCharacter, Character::Active, kOpIsNull);
    isNull.m_nCloseBrackets = 1;
    AddModifier(&isNull);
}

CActiveCharactersQuerySetByGroupId::CActiveCharactersQuerySetByGroupId(CBinderDB* db, int columnMode,
                                                                       uint32_t groupId, CSortInfo* sort)
    : CActiveCharactersQuerySet(db, columnMode) {
    // The base constructor is given no sort here, as the order is set at the end on SortCache.
    AddField(kGroupMembers, GroupMembers::GroupId);
    // Ties each character to its member rows by equal ids. Without it the rows of the two tables
    // would be paired freely, and every active character would appear in the group.
    CDataRestriction member(kCharacter, Character::CharacterId, kGroupMembers, GroupMembers::CharacterId,
                            kOpColumnEquals);
    AddModifier(&member);
    CDataRestriction group(kGroupMembers, GroupMembers::GroupId, static_cast<long>(groupId));
    AddModifier(&group);
    SetSortOrder(kCharacter, Character::SortCache, sort);
}

// ---- the display query ----------------------------------------------------------

namespace {

// The statement of the display query, with its values bound.
class CDisplaySql {
public:
    // The dialect is kept by reference and has to outlive this object.
    explicit CDisplaySql(const ado::Dialect& d) : m_d(d) {}
    std::string Q(const char* name) const { return m_d.QuoteIdentifier(name); }
    std::string C(const char* table, const char* column) const { return Q(table) + "." + Q(column); }
    // The value is stored first and the placeholder then gets its 1-based number: the first Bind
    // asks for placeholder 1, the second for 2. The text and params therefore belong together and
    // must come from the same object.
    std::string Bind(const ado::Variant& value) {
        params.push_back(value);
        return m_d.Placeholder(static_cast<int>(params.size()));
    }
    // States 0 to 2 bind one value, 3 binds two (0 and 2), and any other state adds neither text
    // nor value, so all states pass. The trailing space lets the next fragment follow directly.
    std::string StateFilter(int32_t state) {
        const std::string active = C("Character", "Active");
        if (state >= 0 && state <= 2)
            return "AND (" + active + " = " + Bind(ado::Variant(state)) + ") ";
        if (state == 3)
            return "AND ((" + active + " = " + Bind(ado::Variant(0)) + ") OR (" + active + " = " +
                   Bind(ado::Variant(2)) + ")) ";
        return {};
    }
    // Persons with a first name, persons without one, then organisations.
    // keyFact: nullptr for the characters alone, else the key-fact term.
    std::string Union(bool perKeyFact, const std::optional<uint32_t>& keyFact, int32_t state) {
        // A key fact may be given only with perKeyFact true, since its test names
        // KeyFactsCharacters, which is joined only then. With key fact 7 and state 1 each of the
        // three selects binds type, key fact and state, which makes nine values in all.
        const std::string first = C("Character", "FirstName");
        const std::string title = C("Character", "SortCache") + " AS " + Q("Title");
        std::string select;
        // Both forms give the same columns under the same aliases, as ReadDisplayInfo expects; a
        // character listed alone gets the constant key-fact id 0.
        if (perKeyFact)
            select = "SELECT " + C("KeyFactsCharacters", "CharacterId") + " AS " + Q("CharacterId") + ", " +
                     C("KeyFactsCharacters", "KeyFactId") + " AS " + Q("KeyFactId") + ", ";
        else
            select = "SELECT " + C("Character", "CharacterId") + " AS " + Q("CharacterId") + ", 0 AS " +
                     Q("KeyFactId") + ", ";
        select += C("Character", "Type") + " AS " + Q("Type") + ", " + C("Character", "Organization") + " AS " +
                  Q("Organization") + ", " + C("Character", "Role") + " AS " + Q("Role") + ", " + title + " FROM " +
                  Q("Character");
        // The inner join gives one row per link: a character linked to three key facts comes three
        // times, one without links not at all.
        if (perKeyFact)
            select += " INNER JOIN " + Q("KeyFactsCharacters") + " ON " + C("Character", "CharacterId") + " = " +
                      C("KeyFactsCharacters", "CharacterId");
        // RTRIM makes a first name of blanks count as none. The first two terms exclude each
        // other, so a person falls into exactly one of them; the empty third is for organisations.
        const std::string terms[] = {
            "(" + first + " IS NOT NULL AND LENGTH(RTRIM(" + first + ")) > 0) ",
            "(" + first + " IS NULL OR LENGTH(RTRIM(" + first + ")) < 1) ",
            std::string(),
        };
        std::string sql;
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                sql += "UNION ";
            // Passes 0 and 1 bind type 0, pass 2 binds type 1. Each pass binds its own values
            // again, because the placeholder numbers run on through the whole statement.
            sql += select + " WHERE (" + C("Character", "Type") + " = " + Bind(ado::Variant(i == 2 ? 1 : 0)) + ") ";
            if (!terms[i].empty())
                sql += "AND " + terms[i];
            if (keyFact)
                sql += "AND (" + C("KeyFactsCharacters", "KeyFactId") + " = " +
                       Bind(ado::Variant(static_cast<int32_t>(*keyFact))) + ") ";
            sql += StateFilter(state);
        }
        return sql;
    }
    std::vector<ado::Variant> params;

private:
    const ado::Dialect& m_d;
};

}  // namespace

bool CCharacterDisplayQuerySet::OpenText(const std::string& sql, const std::vector<ado::Variant>& params) {
    // Stored before the attempt, so GetLastSQL also gives the statement that failed.
    m_strSQL = sql;
    std::string error;
    if (!CSimpleQuerySet::Open(sql, params, &error)) {
        SDLOG_ERROR(error + "\tCharacterQuerySet");
        return false;
    }
    return true;
}

bool CCharacterDisplayQuerySet::Open(const bndDefines::CBinderSorts& sort, EQueryType, uint32_t keyFactId,
                                     int32_t state) {
    CDisplaySql s(m_pDB->GetDialect());
    const std::string direction = m_pDB->GetDialect().SortDirection(sort.m_bAscending);
    // Stays empty for kinds other than 1 and 5, leaving the rows unordered. For kind 5 the
    // direction applies to the type alone; titles within a type stay ascending.
    std::string order;
    if (sort.m_nSortKind == 1)
        order = "ORDER BY " + s.Q("Title") + direction;
    else if (sort.m_nSortKind == 5)
        order = "ORDER BY " + s.Q("Type") + direction + ", " + s.Q("Title");
    std::string sql;
    // keyFactId alone decides between the two forms. The ORDER BY follows the last select and so
    // sorts the whole union, which is why it names the output aliases and not table columns.
    if (keyFactId == kAllKeyFacts)
        sql = s.Union(false, std::nullopt, state) + "ORDER BY " + s.Q("Title") + " ";  // always by title
    else
        sql = s.Union(true, keyFactId, state) + order;
    return OpenText(sql, s.params);
}

bool CCharacterDisplayQuerySet::OpenForAllKeyfacts() {
    CDisplaySql s(m_pDB->GetDialect());
    // No key fact is given, so the links of every key fact come back, grouped by key fact and by
    // title within each; a reader can split them whenever KeyFactId changes.
    const std::string sql =
        s.Union(true, std::nullopt, eCharacterActive) + "ORDER BY " + s.Q("KeyFactId") + ", " + s.Q("Title");
    return OpenText(sql, s.params);
}

void CCharacterDisplayQuerySet::ReadDisplayInfo(CCharacterDisplayInfo& info) const {
    info.CharacterId = GetFieldULong("CharacterId");
    info.KeyFactId = GetFieldULong("KeyFactId");
    info.Type = GetFieldLong("Type");
    GetFieldString("Title", info.Title);
    GetFieldString("Organization", info.Organization);
    GetFieldString("Role", info.Role);
}

// ---- the display list -------------------------------------------------------------

void CCharacterDisplayInfoVector::Sort(int column, bool ascending) {
    m_nColumn = column;
    m_bAscending = ascending;
    // Gives a negative, zero or positive result. The chosen column decides first, then the title,
    // then the id; column 1 matches no branch and goes straight to the title. For column 0, type 0
    // comes before the rest, and two different non-zero types tie and fall to the title.
    auto compare = [column](const CCharacterDisplayInfo& a, const CCharacterDisplayInfo& b) {
        int c = 0;
        if (column == 0 && a.Type != b.Type)
            c = a.Type == 0 ? -1 : (b.Type == 0 ? 1 : 0);
        else if (column == 2)
            c = strcasecmp(a.Organization.c_str(), b.Organization.c_str());
        else if (column == 3)
            c = strcasecmp(a.Role.c_str(), b.Role.c_str());
        if (c == 0)
            c = strcasecmp(a.Title.c_str(), b.Title.c_str());
        if (c == 0)
            c = a.CharacterId < b.CharacterId ? -1 : (a.CharacterId > b.CharacterId ? 1 : 0);
        return c;
    };
    // Descending tests c > 0 rather than negating the ascending test, since an entry must never
    // sort before an equal one. The tie-breaks are reversed as well. Entries with the same title
    // and id, such as one character under two key facts, keep their present order.
    std::stable_sort(m_items.begin(), m_items.end(), [&](const CCharacterDisplayInfo& a, const CCharacterDisplayInfo& b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

bool CCharacterDisplayInfoVector::AddCharacter(const CCharacterDisplayInfo* info, bool resort, uint32_t* index) {
    // A null entry is refused before the list is touched, and index is then left unset.
    if (!info) {
        SDLOG_ERROR("Trying to add invalid character.");
        return false;
    }
    return AddItem(*info, resort, index);
}

bool CCharacterDisplayInfoVector::UpdateCharacter(const CCharacterDisplayInfo* info, bool resort, uint32_t* index) {
    if (!info) {
        SDLOG_ERROR("Trying to update invalid character.");
        return false;
    }
    return UpdateItem(*info, resort, index);
}
