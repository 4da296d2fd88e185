// Identifier allocation from the repository's counters.
#include "repository/firebird/fbcase/lidentfactoryimpl.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/fbcase/caserows.h"

#include <cstring>

namespace QVDB {

namespace {

constexpr int32_t kIdentLength = 8;

// The counter column of a kind; null for a kind without one.
const char* CounterColumn(int32_t kind)
{
    switch (kind) {
    case eBusinessFactory:
        return "R_BEUID";
    case eUserFactory:
        return "R_UUID";
    case eCaseFactory:
        return "R_CUID";
    case eSessionFactory:
        return "R_SNUID";
    default:
        return nullptr;
    }
}

}  // namespace

LIdentFactoryImpl::LIdentFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LIdentFactoryImpl::~LIdentFactoryImpl() = default;

QVFC::TPtr<IEntity> LIdentFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>();
}

void LIdentFactoryImpl::Increment(QVFC::LIdent& id, int32_t kind)
{
    const char* where = "IIdentFactory::_Increment";
    // A stored value of another length has no counter bytes where they are
    // looked for.
    if (id.GetLength() != kIdentLength)
        ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in UID field");
    uint8_t bytes[kIdentLength];
    std::memcpy(bytes, id.GetBytes(), kIdentLength);
    const int first = kind == eBusinessFactory ? 3 : 4;
    for (int i = kIdentLength - 1; i >= first; --i) {
        if (bytes[i] < 0xFF) {
            ++bytes[i];
            id.SetBytes(bytes, kIdentLength);
            return;
        }
        bytes[i] = 0;
    }
    // Wrapping round would hand out identifiers already in use.
    ThrowApplEx(where, kCodeIdentsExhausted, 0, "identifier counter exhausted");
}

QVFC::LIdent LIdentFactoryImpl::Alloc(int32_t kind)
{
    QVFC::LTrace trace("IIdentFactory", "Alloc");
    const char* column = CounterColumn(kind);
    if (!column)
        return QVFC::LIdent();
    const QVFC::LString query =
        QVFC::LString::MakeFormatted("SELECT %s FROM QVRepository FOR UPDATE OF %s WITH LOCK;", column, column);
    const char* where = "IIdentFactory::Alloc";
    IDatabase& db = *m_database;
    LockHold hold(db.GetLock());
    for (;;) {
        try {
            return AllocAttempt(column, query, kind);
        } catch (const IBPP::Exception& e) {
            if (e.SqlCode() == kSqlConflict && !ConflictsWithExternal(db, e.what()))
                continue;
            trace.Error("IBPP::Exception - %s", e.what());
            ThrowDatabaseEx(where, e);
        } catch (const Exception&) {
            throw;
        } catch (...) {
            // Reported as the unknown-category exception.
            trace.Error("Unhandled exception");
            ThrowUnknownEx(where);
        }
    }
}

QVFC::LIdent LIdentFactoryImpl::AllocAttempt(const char* column, const QVFC::LString& query, int32_t kind)
{
    IDatabase& db = *m_database;
    LockHold hold(db.GetLock());
    // Always the allocation's own: an identifier handed out stays handed out
    // whatever becomes of the caller's work.
    RowLockAttempt a(db);
    a.row->Prepare(query);
    a.row->CursorExecute("ident_alloc");
    std::string text;
    // No row: a repository without its record has no counter either.
    if (!a.row->Fetch() || a.row->Get(1, text) || text.empty()) {
        a.Rollback();
        ThrowMiscEx("IIdentFactory::Alloc", kCodeUnexpectedNull, "Unexpected NULL in UID field");
    }
    QVFC::LIdent id;
    id.SetFromHex(text);
    Increment(id, kind);
    a.other->Execute(QVFC::LString::MakeFormatted("UPDATE QVRepository SET %s = %s;", column, db_sql_ident(id).c_str()));
    a.transaction->Commit();
    return id;
}

}  // namespace QVDB
