// Case content shells: the lock answers of annotations and issue marks, and
// the fixed answers of everything else.
#include "repository/firebird/lcontent.h"

#include "repository/firebird/dbhelpers.h"

namespace QVDB {

namespace {

// The case-user state flag of an owner who is marked offline for the case.
constexpr int32_t kContentOwnerOfflineFlag = 4;

// The owner's state in the case; 0 when the owner has no case-user row.
int32_t ContentOwnerState(IDatabase& db, const char* iface, const QVFC::LIdent& caseUid, const QVFC::LIdent& owner)
{
    // Both identifiers go in as SQL literals made by db_sql_ident, so the statement has no
    // parameters to bind and its text is complete before the operation starts.
    const QVFC::LString sql = "SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + db_sql_ident(caseUid) +
                              " AND cu_uuid = " + db_sql_ident(owner) + ";";
    // The lambda's value comes back through RunOperation as the function's own result. The iface
    // argument keeps errors apart: a failure reached from an annotation and one reached from an
    // issue mark carry different interface names.
    return RunOperation(db, iface, "Lock", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        // This default stays when Fetch finds no row. Zero has no flag bits set, so an owner
        // without a case-user row never counts as offline and the lock is granted.
        int32_t state = 0;
        if (st->Fetch())
            st->Get("CU_STATE", state);
        return state;
    });
}

}  // namespace

LAnnotationImpl::LAnnotationImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database)
{
    // The loop variable has to be a reference: with a plain int32_t the -1 would go into a copy
    // and the member array would keep whatever it held.
    for (int32_t& v : values)
        v = -1;
}

LAnnotationImpl::~LAnnotationImpl() = default;

bool LAnnotationImpl::Store(int32_t)
{
    return false;
}

bool LAnnotationImpl::Delete()
{
    return false;
}

// The result is a code, not a truth value: eContentLocked is 0 and a refusal is non-zero, so
// callers must compare with the enumerators instead of testing it as a bool. caseUid and ownerUid
// have to be filled in before the call, because the query is built from them.
int32_t LAnnotationImpl::Lock(QVFC::LIdent&)
{
    QVFC::LTrace trace("IAnnotation", "Lock");
    // A bit test, not a comparison, since the state may hold other flags as well: 6 & 4 gives 4
    // and refuses, while 3 & 4 gives 0 and grants.
    if (ContentOwnerState(*m_database, "IAnnotation", caseUid, ownerUid) & kContentOwnerOfflineFlag) {
        trace.Info("The owner %s of annotation %s is marked as offline", ownerUid.ToCode().c_str(),
                   uid.ToHex().c_str());
        return eContentOwnerOffline;
    }
    // Granting records nothing. The query runs as a read, so a repeated call gives the same answer
    // for as long as the owner's row keeps its state.
    return eContentLocked;
}

// Lock leaves nothing behind that would need releasing, so this succeeds for whatever user is
// passed, even without an earlier Lock.
bool LAnnotationImpl::Unlock(QVFC::LIdent&)
{
    return true;
}

LIssueMarkImpl::LIssueMarkImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LIssueMarkImpl::~LIssueMarkImpl() = default;

bool LIssueMarkImpl::Store(int32_t)
{
    return false;
}

bool LIssueMarkImpl::Delete()
{
    return false;
}

// Same rule and same result codes as the annotation's Lock, but a refusal leaves no trace line
// here; the caller learns of it from the return value alone.
int32_t LIssueMarkImpl::Lock(QVFC::LIdent&)
{
    return (ContentOwnerState(*m_database, "IIssueMark", caseUid, ownerUid) & kContentOwnerOfflineFlag) ? eContentOwnerOffline
                                                                                           : eContentLocked;
}

bool LIssueMarkImpl::Unlock(QVFC::LIdent&)
{
    return true;
}

LIssueImpl::LIssueImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LIssueImpl::~LIssueImpl() = default;

bool LIssueImpl::Store(int32_t)
{
    return false;
}

// Reserved8 is virtual, so an override in a derived class would run at this point. Its result is
// dropped: Delete answers false whatever it returns.
bool LIssueImpl::Delete()
{
    Reserved8(0);
    return false;
}

bool LIssueImpl::Reserved8(intptr_t)
{
    return false;
}

bool LIssueImpl::Reserved9()
{
    return false;
}

LGroupImpl::LGroupImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LGroupImpl::~LGroupImpl() = default;

bool LGroupImpl::Store(int32_t)
{
    return false;
}

bool LGroupImpl::Delete()
{
    return false;
}

LTranscriptImpl::LTranscriptImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LTranscriptImpl::~LTranscriptImpl() = default;

bool LTranscriptImpl::Store(int32_t)
{
    return false;
}

bool LTranscriptImpl::Delete()
{
    return false;
}

void LTranscriptImpl::Reserved8(intptr_t) {}

// Answers without taking m_lock and without looking at m_document, so the caller must be ready for
// an empty pointer.
QVFC::TPtr<IDocument> LTranscriptImpl::Reserved9()
{
    return QVFC::TPtr<IDocument>();
}

// Has no effect on the transcript's data, but it can block: the call waits until another thread
// lets go of m_lock, and the hold ends on return.
void LTranscriptImpl::Reserved10(intptr_t)
{
    LockHold hold(m_lock);
}

// Waits for m_lock like its neighbours, then gives the fixed -1.
int32_t LTranscriptImpl::Reserved11()
{
    LockHold hold(m_lock);
    return -1;
}

void LTranscriptImpl::Reserved12(intptr_t)
{
    LockHold hold(m_lock);
}

void LTranscriptImpl::Reserved13(intptr_t) {}

LAnnotationFactoryImpl::LAnnotationFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LAnnotationFactoryImpl::~LAnnotationFactoryImpl() = default;

// The new object gets only the factory's database pointer. Its identifiers are the caller's to
// fill in, and that has to happen before Lock is called on it.
QVFC::TPtr<IEntity> LAnnotationFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LAnnotationImpl(m_database));
}

// No query is run. -1 stands apart from 0, which would claim an empty table, so the result must
// not be used as a size or loop bound.
int32_t LAnnotationFactoryImpl::Count()
{
    return -1;
}

// ThrowNotImplEx has to leave by exception: there is no return statement after it, so control must
// never come back here.
QVFC::TPtr<IAnnotation> LAnnotationFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    ThrowNotImplEx("IAnnotationFactory::FindByUID");
}

QVFC::LIdent LAnnotationFactoryImpl::Add(QVFC::TPtr<IAnnotation>&, const QVFC::LIdent*)
{
    ThrowNotImplEx("IAnnotationFactory::Add");
}

LIssueMarkFactoryImpl::LIssueMarkFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LIssueMarkFactoryImpl::~LIssueMarkFactoryImpl() = default;

QVFC::TPtr<IEntity> LIssueMarkFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LIssueMarkImpl(m_database));
}

int32_t LIssueMarkFactoryImpl::Count()
{
    return -1;
}

// Unlike Add in this class, this does not raise; callers have to test the pointer.
QVFC::TPtr<IIssueMark> LIssueMarkFactoryImpl::Reserved3(intptr_t, intptr_t, intptr_t)
{
    return QVFC::TPtr<IIssueMark>();
}

QVFC::LIdent LIssueMarkFactoryImpl::Add(QVFC::TPtr<IIssueMark>&, const QVFC::LIdent*)
{
    ThrowNotImplEx("IIssueMarkFactory::Add");
}

LIssueFactoryImpl::LIssueFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LIssueFactoryImpl::~LIssueFactoryImpl() = default;

QVFC::TPtr<IEntity> LIssueFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LIssueImpl(m_database));
}

int32_t LIssueFactoryImpl::Count()
{
    return -1;
}

QVFC::LIdent LIssueFactoryImpl::Add(QVFC::TPtr<IIssue>&, const QVFC::LIdent*)
{
    ThrowNotImplEx("IIssueFactory::Add");
}

QVFC::TPtr<IIssue> LIssueFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    ThrowNotImplEx("IIssueFactory::FindByUID");
}

LGroupFactoryImpl::LGroupFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LGroupFactoryImpl::~LGroupFactoryImpl() = default;

QVFC::TPtr<IEntity> LGroupFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LGroupImpl(m_database));
}

int32_t LGroupFactoryImpl::Count()
{
    return -1;
}

// Looks nothing up: the answer is the same for every identifier, so an empty pointer does not
// prove that the group is absent from the repository.
QVFC::TPtr<IGroup> LGroupFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    return QVFC::TPtr<IGroup>();
}

QVFC::LIdent LGroupFactoryImpl::Add(QVFC::TPtr<IGroup>&, const QVFC::LIdent*)
{
    ThrowNotImplEx("IGroupFactory::Add");
}

LTranscriptFactoryImpl::LTranscriptFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LTranscriptFactoryImpl::~LTranscriptFactoryImpl() = default;

QVFC::TPtr<IEntity> LTranscriptFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LTranscriptImpl(m_database));
}

int32_t LTranscriptFactoryImpl::Count()
{
    return -1;
}

// Leaves the item untouched and raises nothing, unlike Add in the other content factories. A
// caller can notice that nothing was stored only by checking the returned identifier for
// emptiness.
QVFC::LIdent LTranscriptFactoryImpl::Add(QVFC::TPtr<ITranscript>&, const QVFC::LIdent*)
{
    return QVFC::LIdent();
}

QVFC::TPtr<ITranscript> LTranscriptFactoryImpl::FindByUID(const QVFC::LIdent&)
{
    return QVFC::TPtr<ITranscript>();
}

}  // namespace QVDB
