/*
 * Implements transcripts, documents and quarrels, each as an entity and a factory that are
 * themselves query sets on the builder's handle. A factory turns rows into entities or list
 * entries, and an entity then works on the rows that carry its own uid. Column and table names
 * pass through Name, while values travel as parameters whose order in the vector must match the
 * numbers given to P. The reads written out here open and step through the set inside ReadLocked,
 * and changes go through Execute. Only a new quarrel is written through a separate query set,
 * CRepQuarrelQuerySet.
 */
#include "repository/business/contentfactories.h"

#include "foundation/ltrace.h"
#include "repository/business/factories.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/idocument.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryquerysets.h"

namespace NGDB {

// ---- transcripts ----

LTranscriptImpl::LTranscriptImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LTranscriptImpl::~LTranscriptImpl() = default;

// The counted pointer is copied while the lock is held, so the caller's reference stays good after
// the lock is released.
QVFC::TPtr<QVDB::IDocument> LTranscriptImpl::Reserved9()
{
    QVFC::LSyncHold hold(m_lock);
    return m_document;
}

// The argument is ignored; the call only waits until m_lock is free.
void LTranscriptImpl::Reserved10(intptr_t) { QVFC::LSyncHold hold(m_lock); }

// Answers -1 whatever the state of the transcript.
int32_t LTranscriptImpl::Reserved11()
{
    QVFC::LSyncHold hold(m_lock);
    return -1;
}

void LTranscriptImpl::Reserved12(intptr_t) { QVFC::LSyncHold hold(m_lock); }

LTranscriptFactoryImpl::LTranscriptFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LTranscriptFactoryImpl::~LTranscriptFactoryImpl() = default;

// The new entity shares the factory's handle and has no row behind it yet.
QVFC::TPtr<QVDB::IEntity> LTranscriptFactoryImpl::Create() { return new LTranscriptImpl(m_database); }

// ---- documents ----

LDocumentImpl::LDocumentImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LDocumentImpl::~LDocumentImpl() = default;

// Reads from the file at path, not from the database. A file that cannot be read is only traced,
// and the caller gets no result or exception from this method for it.
void LDocumentImpl::GetContents(QVDB::SDocBuffer& buffer)
{
    QVFC::LTrace trace("NGDB::LDocumentImpl", "GetContents");
    if (!QVDB::ReadDocumentPiece(path.c_str(), buffer))
        trace.Error("%s: Unable to open file!", path.c_str());
}

LDocumentFactoryImpl::LDocumentFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LDocumentFactoryImpl::~LDocumentFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LDocumentFactoryImpl::Create() { return new LDocumentImpl(m_database); }

// ---- quarrel objects ----

LQuarrelImpl::LQuarrelImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LQuarrelImpl::~LQuarrelImpl() = default;

// Writes name and type to the row found by uid; the argument is ignored. The quarrel's users,
// roles and cases are not part of this and have their own calls.
bool LQuarrelImpl::Store(int32_t)
{
    return Execute("UPDATE " + Name("QVQUARREL") + " SET " + Name("Q_NAME") + " = " + P(1) + ", " + Name("Q_TYPE") +
                       " = " + P(2) + " WHERE " + Name("Q_UID") + " = " + P(3),
                   {ado::Variant(std::string(name)), ado::Variant(type), IdentValue(uid)});
}

// Names the quarrel's own row only. What becomes of its rows in the link tables is left to the
// database.
bool LQuarrelImpl::Delete()
{
    return Execute("DELETE FROM " + Name("QVQUARREL") + " WHERE " + Name("Q_UID") + " = " + P(1), {IdentValue(uid)});
}

// Appends to the list without clearing it, as the other list reads here do.
void LQuarrelImpl::GetUsers(std::vector<QVDB::SUserEntry>& list)
{
    const std::string sql = "SELECT " + Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL"}) + " FROM " +
                            Names({"QVQUARRELUSER", "QVUSER"}) + " WHERE " + Name("QU_UUID") + " = " + Name("U_UID") +
                            " AND " + Name("QU_QUID") + " = " + P(1);
    ReadLocked("LQuarrelImpl::GetUsers", [&] {
        // A set that does not open and a set without rows both leave the list as it was. MoveFirst
        // has to succeed before the loop, because the do body reads a row before anything is
        // tested.
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("U_UID"), QVDB::FormDisplayName(ReadText("U_FIRSTNAME"), ReadText("U_LASTNAME"),
                                                                      ReadText("U_EMAIL"))});
        } while (MoveNext());
    });
}

bool LQuarrelImpl::AddUser(const QVFC::LIdent& user)
{
    return Execute("INSERT INTO " + Name("QVQUARRELUSER") + " (" + Names({"QU_QUID", "QU_UUID"}) + ") VALUES (" +
                       P(1) + ", " + P(2) + ")",
                   {IdentValue(uid), IdentValue(user)});
}

// Removes the membership only; the user's rows in QVQUARRELUSERROLE are not named here.
bool LQuarrelImpl::RemoveUser(const QVFC::LIdent& user)
{
    return Execute("DELETE FROM " + Name("QVQUARRELUSER") + " WHERE " + Name("QU_QUID") + " = " + P(1) + " AND " +
                       Name("QU_UUID") + " = " + P(2),
                   {IdentValue(uid), IdentValue(user)});
}

void LQuarrelImpl::GetCases(std::vector<QVDB::SCaseEntry>& list)
{
    const std::string sql = "SELECT " + CaseEntryColumns() + " FROM " + Names({"QVCASE", "QVQUARRELCASE"}) + " WHERE " +
                            Name("QC_CUID") + " = " + Name("C_UID") + " AND " + Name("QC_QUID") + " = " + P(1);
    ReadCaseEntries("LQuarrelImpl::GetCases", sql, {IdentValue(uid)}, list);
}

bool LQuarrelImpl::AddCase(const QVFC::LIdent& caseUid)
{
    return Execute("INSERT INTO " + Name("QVQUARRELCASE") + " (" + Names({"QC_QUID", "QC_CUID"}) + ") VALUES (" +
                       P(1) + ", " + P(2) + ")",
                   {IdentValue(uid), IdentValue(caseUid)});
}

// The case is parameter 1 and the quarrel parameter 2, the reverse of AddCase, so the values below
// are reversed too.
bool LQuarrelImpl::RemoveCase(const QVFC::LIdent& caseUid)
{
    return Execute("DELETE FROM " + Name("QVQUARRELCASE") + " WHERE " + Name("QC_CUID") + " = " + P(1) + " AND " +
                       Name("QC_QUID") + " = " + P(2),
                   {IdentValue(caseUid), IdentValue(uid)});
}

// Lists the quarrel's users as members of one business; without a business nothing is read and the
// list stays as it is. Every table is joined on equality, so a user appears only with a role of
// RL_TYPE 0 in that business, and once for each such role: two roles give two entries that differ
// in roleName.
void LQuarrelImpl::GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* business)
{
    if (!business)
        return;
    // The users' table has no count of clients, so none is read.
    const std::string sql =
        "SELECT " +
        Names({"U_UID", "U_LASTNAME", "U_FIRSTNAME", "U_EMAIL", "U_USERNAME", "U_STATE", "U_LASTLOGIN", "U_LOGGEDIN",
               "RL_NAME"}) +
        " FROM " + Names({"QVUSER", "QVQUARRELUSER", "QVBUSINESSENTITYUSER", "QVBUSINESSUSERROLE", "QVROLE"}) +
        " WHERE " + Name("BEU_UUID") + " = " + Name("U_UID") + " AND " + Name("BUR_UUID") + " = " + Name("U_UID") +
        " AND " + Name("BUR_BEUID") + " = " + Name("BEU_BEUID") + " AND " + Name("QU_UUID") + " = " + Name("U_UID") +
        " AND " + Name("RL_UID") + " = " + Name("BUR_RLUID") + " AND " + Name("RL_TYPE") + " = 0 AND " +
        Name("BEU_BEUID") + " = " + P(1) + " AND " + Name("QU_QUID") + " = " + P(2);
    ReadLocked("LQuarrelImpl::GetUsersEx", [&] {
        if (!DoOpen(sql, {IdentValue(*business), IdentValue(uid)}) || !MoveFirst())
            return;
        do {
            QVDB::SUserEntryEx e;
            e.uid = ReadIdent("U_UID");
            e.lastName = ReadText("U_LASTNAME");
            e.firstName = ReadText("U_FIRSTNAME");
            e.email = ReadText("U_EMAIL");
            e.userName = ReadText("U_USERNAME");
            e.state = QVDB::FirstCharacter(ReadText("U_STATE"));
            e.lastLogin = ReadDate("U_LASTLOGIN");
            e.loggedIn = ReadFlag("U_LOGGEDIN");
            e.roleName = ReadText("RL_NAME");
            // Built from the fields read above, so it has to follow them and come before the entry
            // is moved into the list.
            e.name = QVDB::FormDisplayName(e.firstName, e.lastName, e.email);
            list.push_back(std::move(e));
        } while (MoveNext());
    });
}

void LQuarrelImpl::GetUserRoles(const QVFC::LIdent& user, std::vector<uint32_t>& roles)
{
    const std::string sql = "SELECT " + Name("QUR_RLUID") + " FROM " + Name("QVQUARRELUSERROLE") + " WHERE " +
                            Name("QUR_QUID") + " = " + P(1) + " AND " + Name("QUR_UUID") + " = " + P(2);
    ReadLocked("LQuarrelImpl::GetUserRoles", [&] {
        if (!DoOpen(sql, {IdentValue(uid), IdentValue(user)}) || !MoveFirst())
            return;
        do {
            // AddUserRoles stores the number as a signed 32-bit value and this cast undoes it:
            // role 4294967295 is written as -1 and read back as 4294967295.
            roles.push_back(static_cast<uint32_t>(ReadLong("QUR_RLUID")));
        } while (MoveNext());
    });
}

void LQuarrelImpl::AddUserRoles(const QVFC::LIdent& user, const std::vector<uint32_t>& roles)
{
    const std::string sql = "INSERT INTO " + Name("QVQUARRELUSERROLE") + " (" +
                            Names({"QUR_QUID", "QUR_UUID", "QUR_RLUID"}) + ") VALUES (" + P(1) + ", " + P(2) + ", " +
                            P(3) + ")";
    // Each role is a statement of its own and no transaction is opened here, so a refused role
    // does not undo the earlier ones or stop the later ones.
    for (const uint32_t role : roles)
        // Execute logs a refused insert; AddUserRoles answers nothing.
        (void)Execute(sql, {IdentValue(uid), IdentValue(user), ado::Variant(static_cast<int32_t>(role))});
}

// ---- quarrels ----

LQuarrelFactoryImpl::LQuarrelFactoryImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LQuarrelFactoryImpl::~LQuarrelFactoryImpl() = default;

QVFC::TPtr<QVDB::IEntity> LQuarrelFactoryImpl::Create() { return new LQuarrelImpl(m_database); }

// Ends with the FROM table and has no WHERE, which lets FindByUser append a second table after a
// comma. Anything added at the end here would break that.
std::string LQuarrelFactoryImpl::Select() const
{
    return "SELECT " + Names({"Q_UID", "Q_NAME", "Q_TYPE"}) + " FROM " + Name("QVQUARREL");
}

// Answers -1 when the count could not be read, which keeps it apart from a true 0. Only type 0 is
// counted, whereas the lists leave out type 1: a quarrel of type 2 is listed but not counted.
int32_t LQuarrelFactoryImpl::Count()
{
    int32_t count = -1;
    const std::string sql =
        "SELECT COUNT(*) AS THECOUNT FROM " + Name("QVQUARREL") + " WHERE " + Name("Q_TYPE") + " = 0";
    ReadLocked("LQuarrelFactoryImpl::Count", [&] {
        if (DoOpen(sql) && MoveFirst())
            count = ReadLong("THECOUNT");
    });
    return count;
}

// Null when there is no such row. There is no filter on type, so quarrels of type 1, which the
// lists leave out, are found here.
QVFC::TPtr<QVDB::IQuarrel> LQuarrelFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    QVFC::TPtr<QVDB::IQuarrel> found;
    const std::string sql = Select() + " WHERE " + Name("Q_UID") + " = " + P(1);
    ReadLocked("LQuarrelFactoryImpl::FindByUID", [&] {
        if (!DoOpen(sql, {IdentValue(uid)}) || !MoveFirst())
            return;
        QVFC::TPtr<LQuarrelImpl> q = new LQuarrelImpl(m_database);
        q->uid = ReadIdent("Q_UID");
        q->name = ReadText("Q_NAME");
        q->type = ReadLong("Q_TYPE");
        found = q;
    });
    return found;
}

// Reads the columns by the names that Select gives them, so the statement passed in has to start
// from Select. The context names the calling operation to ReadLocked.
void LQuarrelFactoryImpl::ReadEntries(const std::string& sql, const std::vector<ado::Variant>& params,
                                      const char* context, std::vector<QVDB::SQuarrelEntry>& list)
{
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        do {
            list.push_back({ReadIdent("Q_UID"), ReadText("Q_NAME"), ReadLong("Q_TYPE")});
        } while (MoveNext());
    });
}

// Matches the whole name. In SQL a null Q_TYPE fails the test "<> 1" as well, so such rows are
// left out along with type 1.
void LQuarrelFactoryImpl::FindByName(const QVFC::LString& name, std::vector<QVDB::SQuarrelEntry>& list)
{
    ReadEntries(Select() + " WHERE " + Name("Q_NAME") + " = " + P(1) + " AND " + Name("Q_TYPE") + " <> 1",
                {ado::Variant(std::string(name))}, "LQuarrelFactoryImpl::FindByName", list);
}

void LQuarrelFactoryImpl::FindByUser(const QVFC::LIdent& user, std::vector<QVDB::SQuarrelEntry>& list)
{
    ReadEntries(Select() + ", " + Name("QVQUARRELUSER") + " WHERE " + Name("Q_UID") + " = " + Name("QU_QUID") +
                    " AND " + Name("QU_UUID") + " = " + P(1) + " AND " + Name("Q_TYPE") + " <> 1",
                {IdentValue(user)}, "LQuarrelFactoryImpl::FindByUser", list);
}

void LQuarrelFactoryImpl::GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list)
{
    ReadEntries(Select() + " WHERE " + Name("Q_TYPE") + " <> 1", {}, "LQuarrelFactoryImpl::GetQuarrels", list);
}

// Answers the ident of an existing or a newly added quarrel, or an empty one when nothing was
// added. The uid serves only to find an existing quarrel; a new row takes its number from the
// query set.
QVFC::LIdent LQuarrelFactoryImpl::Add(QVFC::TPtr<QVDB::IQuarrel>& item, const QVFC::LIdent* uid)
{
    // Comes before the test of item, so a caller who names an existing quarrel may pass a null
    // item.
    if (uid && FindByUID(*uid))
        return *uid;
    if (!item)
        return QVFC::LIdent();
    std::vector<QVDB::SQuarrelEntry> same;
    // FindByName skips type 1, so only other types block a name: "Smith" held by a quarrel of type
    // 0 raises the exception below, while "Smith" held by one of type 1 lets the insert go on.
    FindByName(item->name, same);
    if (!same.empty()) {
        QVFC::LString text;
        text.Format("A group with the name '%s' already exists.", item->name.c_str());
        QVDB::ThrowQVDBExistsEx("LQuarrelFactoryImpl::Add", text.c_str());
    }
    NGRepos::CRepQuarrelQuerySet row(m_database->GetDB());
    row.m_strName = item->name;
    row.m_nType = item->type;
    QVFC::LIdent added;
    if (!row.AddNewRecord())
        return added;
    // Zero means that no number came back: the empty ident is returned and the item keeps its old
    // uid. Otherwise the item takes the new uid, so Store and Delete on it reach the row just
    // added.
    if (row.m_nUID != 0) {
        added.SetNumber(static_cast<uint32_t>(row.m_nUID));
        item->uid = added;
    }
    return added;
}

}  // namespace NGDB
