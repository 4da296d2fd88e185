#include "repository/business/factories.h"

#include "repository/business/entities.h"
#include "repository/manager/repositoryquerysets.h"
#include "util/db/sandoriandb.h"

namespace NGDB {

namespace {

const std::vector<std::string_view> kBusinessColumns = {
    "BE_UID",     "BE_NAME", "BE_ADDRESS1", "BE_ADDRESS2",    "BE_SUBURB", "BE_CITY",     "BE_POSTCODE",
    "BE_COUNTRY", "BE_PHONE", "BE_FAX",     "BE_DISPLAYNAME", "BE_TYPE",   "BE_BILLABLE", "BE_QVC_BEUID"};

const std::vector<std::string_view> kCaseColumns = {
    "C_UID",    "C_BEUID",     "C_NUMBER",    "C_NAME",     "C_ESTSTART", "C_ESTEND",  "C_ACTSTART",
    "C_ACTEND", "C_COUNTRY",   "C_CITY",      "C_COURTTYPE", "C_COURTNAME", "C_LOCATION", "C_CLIENTREF",
    "C_COMMENT", "C_STATE",    "C_RUID",      "C_CATALOG"};

std::string Join(const CRepDBSimpleQuerySet& set, const std::vector<std::string_view>& names, size_t from = 0)
{
    std::string text;
    for (size_t i = from; i < names.size(); ++i) {
        if (!text.empty())
            text += ", ";
        text += set.Name(names[i]);
    }
    return text;
}

}  // namespace

// ---- rows of the repository's query sets ----

COleDateTime OleDate(const QVFC::LDate& date)
{
    COleDateTime ole;
    if (date.GetTime() == -1) {
        ole.SetStatus(COleDateTime::invalid);
        return ole;
    }
    const QVFC::LDate local(date.GetTime());
    return COleDateTime(local.Year(), local.Month() + 1, local.Day(), local.Hour(), local.Minute(), local.Second());
}

void FillBusinessRow(const QVDB::IBusiness& item, NGRepos::CBusinessEntityQuerySet& row)
{
    row.m_strName = item.name;
    row.m_strAddress1 = item.address1;
    row.m_strAddress2 = item.address2;
    row.m_strSuburb = item.suburb;
    row.m_strCity = item.city;
    row.m_strPostcode = item.postcode;
    row.m_strCountry = item.country;
    row.m_strPhone = item.phone;
    row.m_strFax = item.fax;
    row.m_strDisplayName = item.displayName.empty() ? item.name : item.displayName;
    row.m_strType = item.type ? std::string(1, item.type) : std::string();
    row.m_bBillable = item.billable != 'N';
    row.m_strQVCBEUID = item.otherUid.IsEmpty() ? std::string() : std::string(item.otherUid.ToHex());
}

void FillCaseRow(const QVDB::ICase& item, NGRepos::CRepCaseQuerySet& row)
{
    row.m_nBEUID = static_cast<int32_t>(item.beuid.AsNumber());
    row.m_strNumber = item.number;
    row.m_strName = item.name;
    row.m_dtEstStart = OleDate(item.estStart);
    row.m_dtEstEnd = OleDate(item.estEnd);
    row.m_dtActStart = OleDate(item.actStart);
    row.m_dtActEnd = OleDate(item.actEnd);
    row.m_strCountry = item.country;
    row.m_strCity = item.city;
    row.m_strCourtType = item.courtType;
    row.m_strCourtName = item.courtName;
    row.m_strLocation = item.location;
    row.m_strClientRef = item.clientRef;
    row.m_strComment = item.comment;
    row.m_nState = item.state;
    row.m_strCatalog = item.catalog;
}

// ---- identifiers ----

LIdentFactoryImpl::LIdentFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LIdentFactoryImpl::~LIdentFactoryImpl() = default;

// ---- businesses ----

LBusinessFactoryImpl::LBusinessFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LBusinessFactoryImpl::~LBusinessFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LBusinessFactoryImpl::Create() { return new LBusinessImpl(m_database); }

int32_t LBusinessFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql = "SELECT COUNT(*) AS THECOUNT FROM " + Name("QVBUSINESSENTITY");
    ReadLocked("LBusinessFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

QVFC::TPtr<QVDB::IBusiness> LBusinessFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    QVFC::TPtr<QVDB::IBusiness> found;
    const std::string sql = "SELECT " + Join(*this, kBusinessColumns) + " FROM " + Name("QVBUSINESSENTITY") +
                            " WHERE " + Name("BE_UID") + " = " + P(1);
    ReadLocked("LBusinessFactoryImpl::DoFind", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        QVFC::TPtr<LBusinessImpl> b = new LBusinessImpl(m_database);
        b->uid = ReadIdent("BE_UID");
        b->name = ReadText("BE_NAME");
        b->address1 = ReadText("BE_ADDRESS1");
        b->address2 = ReadText("BE_ADDRESS2");
        b->suburb = ReadText("BE_SUBURB");
        b->city = ReadText("BE_CITY");
        b->postcode = ReadText("BE_POSTCODE");
        b->country = ReadText("BE_COUNTRY");
        b->phone = ReadText("BE_PHONE");
        b->fax = ReadText("BE_FAX");
        b->displayName = ReadText("BE_DISPLAYNAME");
        b->type = QVDB::FirstCharacter(ReadText("BE_TYPE"));
        b->billable = ReadFlag("BE_BILLABLE") ? 'Y' : 'N';
        b->otherUid.SetFromHex(ReadText("BE_QVC_BEUID"));
        if (b->name.empty())
            b->name = b->displayName;
        found = b;
    });
    return found;
}

QVFC::LIdent LBusinessFactoryImpl::Add(QVFC::TPtr<QVDB::IBusiness>& item, const QVFC::LIdent* uid)
{
    if (!item)
        return QVFC::LIdent();
    if (uid)
        return FindByUID(*uid) ? *uid : QVFC::LIdent();
    NGRepos::CBusinessEntityQuerySet row(m_database->GetDB());
    FillBusinessRow(*item, row);
    if (!row.AddNewRecord())
        return QVFC::LIdent();
    QVFC::LIdent added;
    if (row.m_nUID != 0)
        added.SetNumber(static_cast<uint32_t>(row.m_nUID));
    return added;
}

void LBusinessFactoryImpl::GetBusinesses(std::vector<QVDB::SBusinessEntry>& list)
{
    const std::string sql = "SELECT " + Names({"BE_UID", "BE_DISPLAYNAME"}) + " FROM " + Name("QVBUSINESSENTITY");
    ReadLocked("LBusinessFactoryImpl::GetBusinesses", [&] {
        if (!DoOpen(sql) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("BE_UID"), ReadText("BE_DISPLAYNAME")});
        } while (MoveNext());
    });
}

void LBusinessFactoryImpl::Replace(const QVFC::LIdent&, const QVFC::LIdent&, QVFC::TPtr<QVDB::IBusiness>& item)
{
    if (!item)
        return;
    NGRepos::CBusinessEntityQuerySetById row(m_database->GetDB(), item->uid.AsNumber());
    if (!row.Open() || !row.MoveFirst())
        return;
    FillBusinessRow(*item, row);
    (void)row.UpdateCurrentRecord();  // the query set logs a failed write; Replace answers nothing
}

// ---- cases ----

LCaseFactoryImpl::LCaseFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LCaseFactoryImpl::~LCaseFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LCaseFactoryImpl::Create() { return new LCaseImpl(m_database); }

int32_t LCaseFactoryImpl::ReadCount(const std::string& sql, const std::vector<ado::Variant>& params,
                                    const char* context)
{
    int32_t count = -1;
    ReadLocked(context, [&] {
        if (DoOpen(sql, params) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

int32_t LCaseFactoryImpl::Count()
{
    return ReadCount("SELECT COUNT(*) AS THECOUNT FROM " + Name("QVCASE"), {}, "LCaseFactoryImpl::Count");
}

QVFC::TPtr<QVDB::ICase> LCaseFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    QVFC::TPtr<QVDB::ICase> found;
    const std::string sql = "SELECT " + Join(*this, kCaseColumns) + " FROM " + Name("QVCASE") + " WHERE " +
                            Name("C_UID") + " = " + P(1);
    ReadLocked("LCaseFactoryImpl::FindByUID", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        QVFC::TPtr<LCaseImpl> c = new LCaseImpl(m_database);
        c->uid = ReadIdent("C_UID");
        c->beuid = ReadIdent("C_BEUID");
        c->number = ReadText("C_NUMBER");
        c->name = ReadText("C_NAME");
        c->estStart = ReadDate("C_ESTSTART");
        c->estEnd = ReadDate("C_ESTEND");
        c->actStart = ReadDate("C_ACTSTART");
        c->actEnd = ReadDate("C_ACTEND");
        c->country = ReadText("C_COUNTRY");
        c->city = ReadText("C_CITY");
        c->courtType = ReadText("C_COURTTYPE");
        c->courtName = ReadText("C_COURTNAME");
        c->location = ReadText("C_LOCATION");
        c->clientRef = ReadText("C_CLIENTREF");
        c->comment = ReadText("C_COMMENT");
        c->state = ReadLong("C_STATE");
        c->ruid = ReadIdent("C_RUID");
        c->catalog = ReadText("C_CATALOG");
        found = c;
    });
    return found;
}

void LCaseFactoryImpl::FindByPrefix(const char* column, const char* context, QVFC::LString& pattern,
                                    std::vector<QVDB::SCaseEntry>& list)
{
    pattern.MakeUpper();
    const std::string sql =
        "SELECT " + CaseEntryColumns() + " FROM " + Name("QVCASE") + " WHERE UPPER(" + Name(column) + ") LIKE " + P(1);
    ReadCaseEntries(context, sql, {ado::Variant(pattern + "%")}, list);
}

void LCaseFactoryImpl::FindByName(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list)
{
    FindByPrefix("C_NAME", "LCaseFactoryImpl::FindByName", pattern, list);
}

void LCaseFactoryImpl::FindByMatter(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list)
{
    FindByPrefix("C_CLIENTREF", "LCaseFactoryImpl::FindByMatter", pattern, list);
}

void LCaseFactoryImpl::FindByNumber(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list)
{
    FindByPrefix("C_NUMBER", "LCaseFactoryImpl::FindByNumber", pattern, list);
}

void LCaseFactoryImpl::FindByUser(const QVFC::LIdent& user, std::vector<QVDB::SCaseEntry>& list)
{
    const std::string sql = "SELECT " + CaseEntryColumns() + " FROM " + Names({"QVCASE", "QVQUARRELUSER", "QVQUARRELCASE"}) +
                            " WHERE " + Name("C_UID") + " = " + Name("QC_CUID") + " AND " + Name("QU_QUID") + " = " +
                            Name("QC_QUID") + " AND " + Name("QU_UUID") + " = " + P(1);
    ReadCaseEntries("LCaseFactoryImpl::FindByUser", sql, {IdentValue(user)}, list);
}

QVFC::LIdent LCaseFactoryImpl::Add(QVFC::TPtr<QVDB::ICase>& item, const QVFC::LIdent* uid)
{
    if (uid)
        return FindByUID(*uid) ? *uid : QVFC::LIdent();
    if (!item)
        return QVFC::LIdent();
    NGRepos::CRepCaseQuerySet row(m_database->GetDB());
    FillCaseRow(*item, row);
    row.m_nRUID = static_cast<int32_t>(item->ruid.AsNumber());
    QVFC::LIdent added;
    if (!row.AddNewRecord())
        return added;
    if (row.m_nUID != 0) {
        added.SetNumber(static_cast<uint32_t>(row.m_nUID));
        item->uid = added;
    }
    return added;
}

void LCaseFactoryImpl::GetCases(std::vector<QVDB::SCaseEntry>& list)
{
    ReadCaseEntries("LCaseFactoryImpl::GetCases", "SELECT " + CaseEntryColumns() + " FROM " + Name("QVCASE"), {}, list);
}

int32_t LCaseFactoryImpl::CountAssociated()
{
    return ReadCount("SELECT COUNT(" + Name("CU_CUID") + ") AS THECOUNT FROM " + Name("QVCASEUSER") + " WHERE ((" +
                         Name("CU_STATE") + " & 4) <> 0)",
                     {}, "LCaseFactoryImpl::CountAssociated");
}

int32_t LCaseFactoryImpl::CountWithState(int32_t mask)
{
    const std::string count = "SELECT COUNT(" + Name("C_UID") + ") AS THECOUNT FROM " + Name("QVCASE");
    if (mask == 0)
        return ReadCount(count, {}, "LCaseFactoryImpl::CountWithState");
    return ReadCount(count + " WHERE ((" + Name("C_STATE") + " & " + P(1) + ") <> 0)", {ado::Variant(mask)},
                     "LCaseFactoryImpl::CountWithState");
}

}  // namespace NGDB
