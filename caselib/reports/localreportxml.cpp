#include "caselib/reports/localreportxml.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/openqueryset.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/framework/appmanager.h"
#include "caselib/reports/annotxmlstream.h"
#include "caselib/reports/contentexcerpthandler.h"
#include "caselib/reports/navpanexmlstream.h"
#include "caselib/reports/qvwordindexmanager.h"
#include "caselib/reports/searchexception.h"
#include "platform/ado/connection.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "util/xmldoc.h"

#include <memory>

namespace {

// The case's own word index, as its registered word-index manager opens it;
// none when the manager registered is not this case's or the index cannot
// be opened (the excerpt is then made without widening).
std::shared_ptr<CSearchSD> CaseSearchEngine(CBinderDB& db) {
    auto registry = ::GetObjectRegistry();
    auto manager = std::dynamic_pointer_cast<bnd::CQVWordIndexManager>(
        registry ? registry->GetRegisteredObject(ObjReg::TypeId(typeid(IWordIndexManager))) : nullptr);
    if (!manager || manager->GetBinderDB() != &db)
        return {};
    try {
        return manager->GetSearchClientMgr().GetSearchClient();
    } catch (CSDException* caught) {
        const auto exception = TakeException(caught);
        SDLogPPWarn("The case's word index did not open for the excerpt: " + exception->GetError());
    }
    return {};
}

// The id number of the transcript (0), document (12), pleading (19) or
// research item (20) whose GUID (the name of its file) is the content id;
// false when there is no such row.
bool ItemIdOf(CBinderDB& db, const std::string& guid, int32_t dataType, uint32_t& itemId) {
    const char* sql = nullptr;
    switch (dataType) {
    case 0:
        sql = "select \"TranscriptId\" as \"Id\" from \"Transcript\" where \"GUID\" = ";
        break;
    case 12:
        sql = "select \"DocumentId\" as \"Id\" from \"Document\" where \"GUID\" = ";
        break;
    case 19:
        sql = "select \"PleadingId\" as \"Id\" from \"Pleading\" where \"GUID\" = ";
        break;
    case 20:
        sql = "select \"ResearchId\" as \"Id\" from \"Research\" where \"GUID\" = ";
        break;
    default:
        return false;
    }
    CSimpleQuerySet set(&db);
    if (guid.empty() || !set.Open(std::string(sql) + db.GetDialect().Placeholder(1), {ado::Variant(guid)}) ||
        set.IsEOF())
        return false;
    int32_t id = 0;
    if (!set.TryGetFieldLong(id, "Id") || id < 0)
        return false;
    itemId = static_cast<uint32_t>(id);
    return true;
}

}  // namespace

bool CLocalReportXmlWriter::GetAnnotationXML(CLocalBinderDB& db, int32_t dataType, const std::string& contentId,
                                             XMLDoc& document, CTXSessionMgr* sessions) {
    uint32_t itemId = 0;
    if (!ItemIdOf(db, contentId, dataType, itemId)) {
        SDLogPPErrorF("The content id %s names no item of data type %d.", contentId.c_str(), dataType);
        return false;
    }
    auto out = std::make_shared<CMemoryByteStream>();
    bool ok = false;
    if (dataType == 0) {
        CTXFile* file = db.GetTxFile(contentId, 0, sessions);
        if (!file)
            return false;
        try {
            CTxAnnotXmlStream writer(&db, file);
            ok = writer.WriteFileAnnotationNav(out, itemId, 0);
        } catch (const ado::ComError& e) {
            SDLOG_ERROR("The annotation navigation could not be written: " + e.Description());
        }
        if (!sessions->CloseSession(file))
            SDLogPPErrorF("The transcript %s was not given back.", contentId.c_str());
    } else {
        std::unique_ptr<CAnnotXmlStream> writer = CreateContentAnnotXmlStream(&db, itemId, contentId, dataType);
        if (!writer) {
            SDLogPPErrorF("No annotation writer for the item %s of data type %d.", contentId.c_str(), dataType);
            return false;
        }
        try {
            ok = writer->WriteFileAnnotationNav(out, itemId, dataType);
        } catch (const ado::ComError& e) {
            SDLOG_ERROR("The annotation navigation could not be written: " + e.Description());
        }
    }
    return ok && document.LoadXML(out->Text());
}

bool CLocalReportXmlWriter::GetReportNavXML(CLocalBinderDB& db, const SRASReportNavRequest& request, int32_t kind,
                                            XMLDoc& document) {
    auto out = std::make_shared<CMemoryByteStream>();
    try {
        CNavPaneXmlStream writer(&db, db.GetDefaultIssueColor(), db.GetAutoTagColor(), db.GetQuickMarkColor(),
                                 request.nConflateFlag != 0);
        writer.SetShowIssueNumbering(request.nShowIssueNumbering != 0);
        writer.SetTranscriptSessions(m_navSessions ? m_navSessions() : nullptr);
        if (!writer.Write(out, request, kind))
            return false;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("The report navigation could not be written: " + e.Description());
        return false;
    }
    return !out->Text().empty() && document.LoadXML(out->Text());
}

bool CLocalReportXmlWriter::GetContentExcerpt(CLocalBinderDB& db, CONTEXT_EXCERPT_PARAMS& request) {
    try {
        CContentExcerptHandler handler(&db, CaseSearchEngine(db), m_navSessions ? m_navSessions() : nullptr);
        return handler.GetExcerpt(request);
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("The content excerpt could not be made: " + e.Description());
        return false;
    }
}

namespace bnd {

void InstallLocalReportXmlWriter() {
    SetLocalReportXmlWriter(std::make_shared<CLocalReportXmlWriter>(
        [] { return static_cast<CTXSessionMgr*>(CQVRealTimeUICtlr::GetInstance()->GetSessionManager()); }));
}

}  // namespace bnd
