// SQL literals, dates, blobs and identity sources.
#include "repository/firebird/dbhelpers.h"

#include "repository/firebird/database.h"

#include <new>

namespace QVDB {

// Turns identifiers, numbers and dates into SQL literals or timestamps, reads blobs into memory
// and draws identity numbers. The hexadecimal form built here underlies the quoted literal, and
// the blob-to-string reader works through the blob-to-buffer reader. The literal and date helpers
// keep no state. Drawing an identity holds the database's lock and uses its own transaction.
QVFC::LString db_hex_ident(const QVFC::LIdent& id)
{
    QVFC::LString hex = id.ToHex();
    hex.MakeUpper();
    return hex;
}

QVFC::LString db_sql_ident(const QVFC::LIdent& id)
{
    return "'" + db_hex_ident(id) + "'";
}

QVFC::LString db_sql_number(const QVFC::LIdent& id)
{
    // The cast selects the int32_t overload, so both forms print the same decimal text.
    return db_sql_number(static_cast<int32_t>(id.AsNumber()));
}

QVFC::LString db_sql_number(int32_t n)
{
    return QVFC::LString::MakeFormatted("%d", n);
}

QVFC::LString db_sql_date(const QVFC::LDate& date)
{
    return date.Format("'%Y-%m-%d %H:%M:%S'");
}

IBPP::Timestamp db_date2timestamp(const QVFC::LDate& date)
{
    // LDate counts months from 0 and the timestamp from 1, so December goes from 11 to 12.
    return IBPP::Timestamp(date.Year(), date.Month() + 1, date.Day(), date.Hour(), date.Minute(), date.Second());
}

QVFC::LDate db_timestamp2date(const IBPP::Timestamp& ts)
{
    // The constructor takes years since 1900 and months from 0: 15 March 2024 goes in as 124, 2,
    // 15. The final -1 leaves daylight saving to be worked out from the date.
    return QVFC::LDate(ts.year - 1900, ts.month - 1, ts.day, ts.hour, ts.minute, ts.second, -1);
}

void db_blob2buffer(const IBPP::Blob& blob, QVFC::LBuffer& buffer)
{
    blob->Open();
    int64_t size = 0;
    blob->Info(&size, nullptr, nullptr);
    // Checked before the size is narrowed and memory is reserved; 65537 bytes is already refused.
    // The blob is open by now, so each failure path cancels it before throwing.
    if (size > kMaxBlobSize) {
        blob->Cancel();
        ThrowSystemEx("db_blob2buffer", kCodeBlobTooLarge, 0, nullptr);
    }
    // An empty blob skips the read and leaves the buffer as the caller passed it.
    if (size > 0) {
        const auto n = static_cast<uint32_t>(size);
        if (!buffer.Reserve(n)) {
            blob->Cancel();
            throw std::bad_alloc();
        }
        const size_t got = blob->Read(buffer.GetBytes(), n);
        // The size comes from the count actually read, not from the count asked for.
        buffer.SetSize(static_cast<uint32_t>(got));
    }
    blob->Close();
}

void db_blob2string(const IBPP::Blob& blob, QVFC::LString& text)
{
    // A fresh buffer starts out empty, so a size of 0 afterwards means that the blob held nothing.
    QVFC::LBuffer buffer;
    db_blob2buffer(blob, buffer);
    if (buffer.GetSize() > 0)
        text = QVFC::LString(reinterpret_cast<const char*>(buffer.GetBytes()), buffer.GetSize());
}

int32_t db_identity(IDatabase& db, int32_t kind)
{
    const char* source = nullptr;
    switch (kind) {
    case kIdentityRole:
        source = "ROLE_UID_GEN";
        break;
    case kIdentityDocumentType:
        source = "DT_UID_GEN";
        break;
    case kIdentityQuarrel:
        source = "QUARREL_UID_GEN";
        break;
    default:
        // Does not return, so source is set whenever the SQL text is formatted.
        ThrowMiscEx("db_identity", kCodeIdentityKind, nullptr);
    }
    const QVFC::LString sql = QVFC::LString::MakeFormatted("SELECT * FROM %s;", source);
    QVFC::LTrace trace(nullptr, "db_identity");
    try {
        // Held until the function is left, so fetch and commit both happen under the lock.
        LockHold hold(db.GetLock());
        // Always a transaction of its own, so that the number is taken at
        // once whatever the caller's external transaction does later.
        IBPP::Transaction tr = db.MakeTransaction(TransKind::External);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db.GetClientDatabase(), tr);
        st->Prepare(sql);
        st->Execute();
        int32_t value = -1;
        if (st->Fetch())
            st->Get(1, value);
        tr->Commit();
        return value;
    } catch (const IBPP::Exception& e) {
        trace.Error("IBPP::Exception - %s", e.what());
        ThrowDatabaseEx("db_identity", e);
    } catch (const Exception&) {
        // Repository exceptions pass unchanged; without this clause the next one would turn them
        // into the unknown category.
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        trace.Error("Unhandled exception");
        ThrowUnknownEx("db_identity");
    }
}

}  // namespace QVDB
