// Finding the database servers on the network that carry a repository: a
// server is recognised by its named instance, the default repository
// instance ("DEZIRAZADOVEVU"). The search runs in up to three stages, each
// dearer than the one before: the server listing of the instance finder,
// then a shallow ODBC browse of the network, then a deep ODBC browse of the
// instances of each server the shallow browse found. The ODBC stages ask
// the driver manager (unixODBC) for the driver "SQL Server" and its browse
// attributes; where no such driver is installed they end quietly.
//
// Threads: the search blocks the caller's thread; a progress interface, when
// given, is refreshed between steps and can cancel the ODBC stages.
// Failure: nothing throws but std::bad_alloc; what was found before a
// failure or a cancel stays in the result.
#pragma once

#include "foundation/lopenslp.h"
#include "util/progress.h"

#include <sql.h>

#include <functional>
#include <string>
#include <vector>

namespace NGDB {

// Appends one record per repository server to found (never cleared): the
// default instance as service type, the server's machine name as host, port
// 3050, the default repository database as service part. A host already in
// found (compared exactly) is not added again. excluded (may be null) goes
// to the finder's listing, which leaves those names out.
void Discover(std::vector<QVFC::LOpenSLP::ServiceURL>& found, const std::string& unused,
              uicore::IProgress* progress, const std::vector<std::string>* excluded);

// Frees the handles given, then makes an environment (ODBC 3) and a
// connection handle set for browsing, limited to server's instances when
// server is given. False when a call fails; the handles made so far are
// left for the caller to free.
bool InitSQL(SQLHENV& environment, SQLHDBC& connection, const char* server);

namespace discover {

// The primary search: fills names from the server listing and answers
// whether the listing returned data.
using PrimarySearch = std::function<bool(const std::vector<std::string>* excluded, std::vector<std::string>& names)>;

// The search itself, with the primary stage given (Discover passes the
// instance finder's).
void DiscoverWith(std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress* progress,
                  const std::vector<std::string>* excluded, const PrimarySearch& primary);

// The server list of one browse output ("SERVER:Server={a,b;...};..."),
// appended to names; false when the output holds no list.
bool TakeServerList(const std::string& output, std::vector<std::string>& names);

// Appends a record for each name that holds "\" and the default instance
// (without regard to case) and whose host is not yet in found; answers how
// many were appended.
int AddRecords(const std::vector<std::string>& names, std::vector<QVFC::LOpenSLP::ServiceURL>& found);

}  // namespace discover

}  // namespace NGDB
