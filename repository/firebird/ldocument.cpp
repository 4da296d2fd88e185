// Documents and document types over QVDocument and QVDocumentType.
#include "repository/firebird/ldocument.h"

#include "foundation/lfile.h"
#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/entityrows.h"

namespace QVDB {

namespace {

// Shared by both factories' Count. The SQL must yield a single integer in its first column, which
// is read by position because COUNT(*) has no name of its own.
int32_t CountDocumentRows(IDatabase& db, const char* iface, const char* sql)
{
    return RunOperation(db, iface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        // An empty table still yields one row holding 0, so -1 is left only when the fetch
        // delivers no row at all.
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        return n;
    });
}

}  // namespace

LDocumentImpl::LDocumentImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LDocumentImpl::~LDocumentImpl() = default;

bool LDocumentImpl::Store(int32_t)
{
    return false;
}

bool LDocumentImpl::Delete()
{
    return false;
}

// The path must be set on the object beforehand, since FindByUID does not fill it in. A failed
// open is reported through the log and a size of 0, not by an exception.
void LDocumentImpl::GetContents(SDocBuffer& buffer)
{
    QVFC::LTrace trace("IDocument", "GetContents");
    if (!ReadDocumentPiece(path.c_str(), buffer))
        trace.Error("%s: Unable to open file!", path.c_str());
}

// buffer.size is the request on entry and the result on return: asking for 20 bytes at offset 90
// of a 100-byte file leaves 10. The return value tells only whether the file opened, so a failed
// read gives true with size -1 and callers need to look at both.
bool ReadDocumentPiece(const char* path, SDocBuffer& buffer)
{
    QVFC::LFile file(path, 0);
    if (!file.IsOpen()) {
        buffer.size = 0;
        return false;
    }
    // A negative request or a missing buffer reads nothing.
    if (buffer.size <= 0 || !buffer.data) {
        // Resetting to 0 matters for a negative request: left at -1, it would look like a failed
        // read.
        buffer.size = 0;
        return true;
    }
    file.Seek(buffer.offset, 0);
    // size is at least 1 here, so the cast to unsigned cannot wrap.
    const int64_t got = file.Read(buffer.data, static_cast<uint32_t>(buffer.size));
    buffer.size = got < 0 ? -1 : static_cast<int32_t>(got);
    return true;
}

LDocumentFactoryImpl::LDocumentFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LDocumentFactoryImpl::~LDocumentFactoryImpl() = default;

QVFC::TPtr<IEntity> LDocumentFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LDocumentImpl(m_database));
}

int32_t LDocumentFactoryImpl::Count()
{
    return CountDocumentRows(*m_database, "IDocumentFactory", "SELECT COUNT(*) FROM QVDocument;");
}

QVFC::TPtr<IDocument> LDocumentFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    const QVFC::LString sql =
        "SELECT d_uid, d_dtuid, d_name, d_length, d_fingerprint FROM QVDocument WHERE d_uid = " +
        db_sql_ident(uid) + ";";
    return RunOperation(*m_database, "IDocumentFactory", "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<IDocument> found;
        // A missing row is not an error: the caller gets an empty pointer.
        if (!st->Fetch())
            return found;
        LDocumentImpl* doc = new LDocumentImpl(m_database);
        // The smart pointer takes the object before any column is read, so an exception from one
        // of the readers below does not leak it.
        found = doc;
        doc->uid = uid;
        ReadText(st, "D_NAME", doc->name);
        doc->typeUid = ReadHexIdent(st, "D_DTUID");
        ReadInt(st, "D_LENGTH", doc->length);
        ReadText(st, "D_FINGERPRINT", doc->fingerprint);
        return found;
    });
}

QVFC::TPtr<IDocument> LDocumentFactoryImpl::Reserved4(intptr_t)
{
    return QVFC::TPtr<IDocument>();
}

LDocTypeFactoryImpl::LDocTypeFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LDocTypeFactoryImpl::~LDocTypeFactoryImpl() = default;

QVFC::TPtr<IEntity> LDocTypeFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>();
}

int32_t LDocTypeFactoryImpl::Count()
{
    return CountDocumentRows(*m_database, "IDocTypeFactory", "SELECT COUNT(*) FROM QVDocumentType;");
}

// Entries are appended and the list is not cleared first, so a second call with the same vector
// repeats them. The query has no ORDER BY; callers that need a fixed order must sort.
void LDocTypeFactoryImpl::GetTypes(std::vector<SDocTypeEntry>& list)
{
    RunOperation(*m_database, "IDocTypeFactory", "GetTypes", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT dt_uid, dt_name, dt_mimetype, dt_ext FROM QVDocumentType;");
        while (st->Fetch()) {
            // Declared inside the loop so that each row starts from a fresh entry and no value
            // carries over from the row before, which is moved from at the end of its pass.
            SDocTypeEntry entry;
            entry.uid = ReadHexIdent(st, "DT_UID");
            ReadText(st, "DT_NAME", entry.name);
            ReadText(st, "DT_MIMETYPE", entry.mimeType);
            ReadText(st, "DT_EXT", entry.ext);
            list.push_back(std::move(entry));
        }
    });
}

}  // namespace QVDB
