// The local case's annotation and report navigation XML, written by the
// reports' streams (CAnnotXmlStream, CNavPaneXmlStream), and its content
// excerpts (CContentExcerptHandler), handed to the
// case database through its installable writer (binderdb/localreportxml.h).
#pragma once

#include "binderdb/localreportxml.h"
#include "caselib/dossel_export.h"

#include <functional>
#include <utility>

class CTXSessionMgr;

class CLocalReportXmlWriter : public ILocalReportXmlWriter {
public:
    // Report hits in transcripts are read through the session manager the
    // source gives (none: transcript hits are left out).
    explicit CLocalReportXmlWriter(std::function<CTXSessionMgr*()> navSessions) : m_navSessions(std::move(navSessions)) {}

    bool GetAnnotationXML(CLocalBinderDB& db, int32_t dataType, const std::string& contentId, XMLDoc& document,
                          CTXSessionMgr* sessions) override;
    bool GetReportNavXML(CLocalBinderDB& db, const SRASReportNavRequest& request, int32_t kind,
                         XMLDoc& document) override;
    // Through the excerpt handler, with the same session manager for the
    // transcripts it opens.
    bool GetContentExcerpt(CLocalBinderDB& db, CONTEXT_EXCERPT_PARAMS& request) override;

private:
    std::function<CTXSessionMgr*()> m_navSessions;
};

namespace bnd {

// Installs the writer for every local case, with the realtime controller's
// session manager for report transcripts.
DOSSEL_EXPORT void InstallLocalReportXmlWriter();

}  // namespace bnd
