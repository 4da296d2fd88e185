// The user sessions of a repository on a server and the reports that belong
// to them: QVDB::IWebSession (one row of QVWEBSESSION), QVDB::IWebSessionReport
// (one row of QVWEBSESSIONREPORT) and their factories, numbers 23 and 24 of
// the builder. Only this back end keeps them.
//
// A session identifier is the 36-character text of a new GUID (lower-case
// hexadecimal, 8-4-4-4-12, no braces); a session object's identifier holds
// the characters of that text as its bytes.
//
// Ownership, threads and failure as for every repository object
// (repository/firebird/ientity.h): reads hold the database handle's lock,
// statements that fail log and answer false or empty.
#pragma once

#include "foundation/ldate.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace QVDB {

// The flag bits that keep a session through the stale-session sweep.
inline constexpr uint32_t kWebSessionKeepFlags = 0xf0000000u;

class IWebSession : public IEntity {
public:
    IWebSession() = default;
    // 0
    ~IWebSession() override = default;
    // 1: writes every field but the last update, which takes the server's
    // UTC clock; never adds a row.
    // 2: deletes the row.
    // 3, 4: the identifier operations of IEntity.
    // 5: adds the bits to the stored flags (the field stays as it is).
    virtual void SetFlag(uint32_t bits) = 0;

    // The characters of the identifier; empty for an identifier of 128
    // bytes or more.
    QVFC::LString GetSessionId() const;
    // The identifier made of the text's characters.
    void SetSessionId(const QVFC::LString& id);

    QVFC::LDate lastUpdated;
    uint32_t userId = 0;
    uint32_t caseId = 0;
    QVFC::LString caseDBConn;
    QVFC::LString caseFolder;
    QVFC::LString expiryId;
    QVFC::LString clientApplication;
    QVFC::LString accessToken;
    uint32_t flags = 0;
    QVFC::LString clientMachine;
};

class IWebSessionReport : public IEntity {
public:
    IWebSessionReport() = default;
    // 0
    ~IWebSessionReport() override = default;
    // 1: rewrites the row of the identifier (a 32-bit number).
    // 2: deletes it.

    QVFC::LString sessionId;
    QVFC::LString reportGuid;
    int32_t reportType = 0;
};

// One report row as the look-ups hand it out.
struct SWebSessionReportEntry {
    QVFC::LIdent uid;
    QVFC::LString sessionId;
    QVFC::LString reportGuid;
    int32_t reportType = 0;
};

// (session identifier, case database connection) of a swept session.
using SStaleSession = std::pair<QVFC::LString, QVFC::LString>;

class IWebSessionFactory : public IFactory {
public:
    IWebSessionFactory() : IFactory(eWebSessionFactory) {}
    // 0
    ~IWebSessionFactory() override = default;
    // 1: a blank session; 2: the number of rows (-1 when unknown).
    // 3: adds a row for the session under a new identifier, which the
    // session takes; the empty identifier when no row could be added (the
    // session is then unchanged).
    virtual QVFC::LIdent Add(QVFC::TPtr<IWebSession>& session) = 0;
    // 4: the live (not expired) session of the identifier; empty when none.
    virtual QVFC::TPtr<IWebSession> FindByID(const QVFC::LString& id) = 0;
    // 5: the session's SetFlag, when the session is found.
    virtual void SetFlag(const QVFC::LString& id, uint32_t bits) = 0;
    // 6 to 9: a sweep in phases, kept apart from other sweeps by the
    // caller's expiry mark. ExpireStale marks the sessions idle longer than
    // the seconds (by the server's UTC clock; those with a keep flag only
    // when includeFlagged), ListExpired appends the marked sessions,
    // CollectStale does both into an emptied list, DeleteExpired removes
    // the marked rows.
    virtual void ExpireStale(const QVFC::LString& expiryId, int32_t idleSeconds, bool includeFlagged) = 0;
    virtual void CollectStale(const QVFC::LString& expiryId, int32_t idleSeconds, std::vector<SStaleSession>& list,
                              bool includeFlagged) = 0;
    virtual void ListExpired(const QVFC::LString& expiryId, std::vector<SStaleSession>& list) = 0;
    virtual void DeleteExpired(const QVFC::LString& expiryId) = 0;
};

class IWebSessionReportFactory : public IFactory {
public:
    IWebSessionReportFactory() : IFactory(eWebSessionReportFactory) {}
    // 0
    ~IWebSessionReportFactory() override = default;
    // 1: a blank report; 2: the number of rows (-1 when unknown).
    // 3: the new row's identifier, which the report takes; empty when the
    // row could not be added.
    virtual QVFC::LIdent Add(QVFC::TPtr<IWebSessionReport>& report) = 0;
    // 4: appends the session's reports of the type.
    virtual void FindBySessionAndType(std::vector<SWebSessionReportEntry>& list, const QVFC::LString& sessionId,
                                      int32_t reportType) = 0;
    // 5: the type of the session's report; -1 when there is none.
    virtual int32_t GetReportType(const QVFC::LString& sessionId, const QVFC::LString& reportGuid) = 0;
    // 6: appends the session's reports.
    virtual void FindBySession(std::vector<SWebSessionReportEntry>& list, const QVFC::LString& sessionId) = 0;
    // 7: deletes the session's reports; nothing is reported.
    virtual void DeleteBySession(const QVFC::LString& sessionId) = 0;
};

}  // namespace QVDB
