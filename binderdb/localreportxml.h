// The writers of a local case's annotation and report navigation XML and
// of its content excerpts. They
// live above the case database (in the case library's reports), so the
// library installs them at load time; without one installed a local case
// answers false, as the base does.
//
// Threads: the slot is guarded; the writer runs on the caller's thread with
// its case database. Failures: the writer answers false (logged by it).
#pragma once

#include "binderdb/contentexcerpt.h"
#include "binderdb/rasclient.h"

#include <cstdint>
#include <memory>
#include <string>

class CLocalBinderDB;
class CTXSessionMgr;
class XMLDoc;

class ILocalReportXmlWriter {
public:
    virtual ~ILocalReportXmlWriter() = default;

    // The annotation navigation reply of the item of that data type (0
    // transcript, 12, 19, 20) and content id (its GUID, which names its
    // file); a transcript is had through the session manager and given back.
    virtual bool GetAnnotationXML(CLocalBinderDB& db, int32_t dataType, const std::string& contentId,
                                  XMLDoc& document, CTXSessionMgr* sessions) = 0;
    // The report navigation reply the request chooses for a report of that
    // kind number.
    virtual bool GetReportNavXML(CLocalBinderDB& db, const SRASReportNavRequest& request, int32_t kind,
                                 XMLDoc& document) = 0;
    // The excerpt the request names, filled into the request (the remote
    // server's GetContentExcerpt answer).
    virtual bool GetContentExcerpt(CLocalBinderDB& db, CONTEXT_EXCERPT_PARAMS& request) = 0;
};

// Installs the writer process-wide (null removes it) and answers it; the
// slot is made on first use, so installing from a static constructor is safe.
void SetLocalReportXmlWriter(std::shared_ptr<ILocalReportXmlWriter> writer);
std::shared_ptr<ILocalReportXmlWriter> GetLocalReportXmlWriter();
