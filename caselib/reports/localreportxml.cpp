#include "caselib/reports/localreportxml.h"

#include "base/sdlogger.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/openqueryset.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/reports/annotxmlstream.h"
#include "caselib/reports/navpanexmlstream.h"
#include "platform/ado/connection.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "util/xmldoc.h"

#include <charconv>
#include <memory>

namespace {

// The item id of a content id text: plain decimal digits only.
bool ItemIdOf(const std::string& id, uint32_t& number) {
    if (id.empty())
        return false;
    const char* end = id.data() + id.size();
    auto [at, error] = std::from_chars(id.data(), end, number);
    return error == std::errc() && at == end;
}

// The GUID of a document (12), pleading (19) or research item (20) that
// names its package; empty when there is no such row.
std::string ItemGuidOf(CBinderDB& db, uint32_t itemId, int32_t dataType) {
    const char* sql = nullptr;
    switch (dataType) {
    case 12:
        sql = "select \"GUID\" from \"Document\" where \"DocumentId\" = ";
        break;
    case 19:
        sql = "select \"GUID\" from \"Pleading\" where \"PleadingId\" = ";
        break;
    case 20:
        sql = "select \"GUID\" from \"Research\" where \"ResearchId\" = ";
        break;
    default:
        return {};
    }
    CSimpleQuerySet set(&db);
    std::string guid;
    if (set.Open(std::string(sql) + db.GetDialect().Placeholder(1), {ado::Variant(itemId)}) && !set.IsEOF())
        set.GetFieldString("GUID", guid);
    return guid;
}

}  // namespace

bool CLocalReportXmlWriter::GetAnnotationXML(CLocalBinderDB& db, int32_t dataType, const std::string& contentId,
                                             XMLDoc& document, CTXSessionMgr* sessions) {
    uint32_t itemId = 0;
    if (!ItemIdOf(contentId, itemId)) {
        SDLogPPErrorF("The content id %s names no item number.", contentId.c_str());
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
        const std::string guid = ItemGuidOf(db, itemId, dataType);
        std::unique_ptr<CAnnotXmlStream> writer =
            guid.empty() ? nullptr : CreateContentAnnotXmlStream(&db, itemId, guid, dataType);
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

namespace bnd {

void InstallLocalReportXmlWriter() {
    SetLocalReportXmlWriter(std::make_shared<CLocalReportXmlWriter>(
        [] { return static_cast<CTXSessionMgr*>(CQVRealTimeUICtlr::GetInstance()->GetSessionManager()); }));
}

}  // namespace bnd
