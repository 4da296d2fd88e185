// Repository discovery: finds the repository servers that advertise
// themselves on the local network by service location (SLPv2).
#pragma once

#include "foundation/lopenslp.h"
#include "repository/firebird/qvdb_export.h"

#include <vector>

// The service type every repository server registers under.
inline constexpr const char* kRepositoryServiceType = "service:repository.quovella";

// Asks for the repository servers whose attributes match filter and appends
// one parsed service URL to found per server that answers, with one leading
// "/" taken off its remaining part.
//
// filter (null or empty: none) holds further LDAP attribute terms, each in
// parentheses, and-ed with the defaults: (version=1.1) unless the filter
// mentions "version" anywhere, (type=enterprise) unless it mentions "type".
// URLs that do not parse, or that name a service of another type, are
// skipped.
//
// Threads: the search runs on the caller's thread and blocks for at most the
// search's wait (QUOVELLA_SLP_TIMEOUT_MS, see platform/slp/README.md).
// Failure: never throws. When the search cannot start, found is left as it
// was; when an error is reported for the search, found is emptied.
extern "C" QVDB_EXPORT void Discover(std::vector<QVFC::LOpenSLP::ServiceURL>& found, const char* filter);
