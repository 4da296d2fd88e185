// Finding the database servers on the network that carry a repository: a
// server is recognised by its named instance, the default repository
// instance ("DEZIRAZADOVEVU"). The search runs in up to three stages, each
// dearer than the one before: the server listing of the instance finder,
// then a shallow ODBC browse of the network, then a deep ODBC browse of the
// instances of each server the shallow browse found. The ODBC stages ask
// the driver manager (unixODBC) for the driver "SQL Server" and its browse
// attributes; where no such driver is installed they end quietly.
//
// On PostgreSQL the finder lists the machine's clusters ("host,port") and
// carries no instance names: a cluster is a repository server when it holds
// the default repository database with its repository row. Its record has
// the cluster's port in place of 3050.
//
// Threads: the search blocks the caller's thread; a progress interface, when
// given, is refreshed between steps and can cancel the ODBC stages.
// Failure: nothing throws but std::bad_alloc; what was found before a
// failure or a cancel stays in the result.
#pragma once

#include "foundation/lopenslp.h"
#include "util/progress.h"

#include <sql.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NGDB {

// Appends one record per repository server to found (never cleared): the
// default instance as service type, the server's machine name as host, port
// 3050 (a cluster's own port), the default repository database as service
// part. A server already in found (host compared exactly, and the port for
// a cluster) is not added again. excluded (may be null) goes to the
// finder's listing, which leaves those names out.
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

// Whether the cluster at host and port holds the repository database with
// its repository row.
using ClusterProbe = std::function<bool(const std::string& host, uint16_t port)>;

// The probe Discover uses: the server asked with the stored login of
// "host,port". False, with a debug line, when it cannot be reached or the
// database or its row is missing.
bool HoldsRepository(const std::string& host, uint16_t port);

// The search itself, with the primary stage given (Discover passes the
// instance finder's); clusters of the primary listing go to probe.
void DiscoverWith(std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress* progress,
                  const std::vector<std::string>* excluded, const PrimarySearch& primary,
                  const ClusterProbe& probe = HoldsRepository);

// The server list of one browse output ("SERVER:Server={a,b;...};..."),
// appended to names; false when the output holds no list.
bool TakeServerList(const std::string& output, std::vector<std::string>& names);

// Appends a record for each name that holds "\" and the default instance
// (without regard to case) and whose host is not yet in found; with a
// probe, also for each cluster name ("host,port", no backslash) that the
// probe accepts and that is not yet in found. Answers how many were
// appended.
int AddRecords(const std::vector<std::string>& names, std::vector<QVFC::LOpenSLP::ServiceURL>& found,
               const ClusterProbe& probe = {});

}  // namespace discover

}  // namespace NGDB
