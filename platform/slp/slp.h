// qvslp: a small SLPv2 user agent (RFC 2608) with a programming interface
// shaped after RFC 2614: open a handle, find the services of a type, parse
// the service URLs that come back.
//
// Requests go by UDP, either to the SLP multicast group (or a test address
// that stands in for it), converging over retransmissions that carry the
// previous-responder list, or unicast to one directory agent. Replies are
// collected until the wait ends; each new URL goes to the caller's callback,
// then one final report with SLP_LAST_CALL.
//
// Threads: a handle serves one search at a time (a second one gets
// SLP_HANDLE_IN_USE). A synchronous handle runs the search on the caller's
// thread and calls the callback there before FindSrvs returns; an
// asynchronous one sends the first request on the caller's thread, then
// waits for replies and calls the callback on a worker thread of its own.
// Nothing here throws except std::bad_alloc and what a callback throws on a
// synchronous search (the search then ends, its socket closed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvslp {

// The RFC 2614 error codes.
enum Error : int32_t {
    SLP_LAST_CALL = 1,
    SLP_OK = 0,
    SLP_LANGUAGE_NOT_SUPPORTED = -1,
    SLP_PARSE_ERROR = -2,
    SLP_INVALID_REGISTRATION = -3,
    SLP_SCOPE_NOT_SUPPORTED = -4,
    SLP_AUTHENTICATION_ABSENT = -6,
    SLP_AUTHENTICATION_FAILED = -7,
    SLP_INVALID_UPDATE = -13,
    SLP_REFRESH_REJECTED = -15,
    SLP_NOT_IMPLEMENTED = -17,
    SLP_BUFFER_OVERFLOW = -18,
    SLP_NETWORK_TIMED_OUT = -19,
    SLP_NETWORK_INIT_FAILED = -20,
    SLP_MEMORY_ALLOC_FAILED = -21,
    SLP_PARAMETER_BAD = -22,
    SLP_NETWORK_ERROR = -23,
    SLP_INTERNAL_SYSTEM_ERROR = -24,
    SLP_HANDLE_IN_USE = -25,
    SLP_TYPE_ERROR = -26,
};

// Where requests go and how long a search waits.
struct Config {
    std::string address = "239.255.255.253";  // IPv4: the multicast group, or a unicast stand-in
    uint16_t port = 427;
    std::string directoryAgent;  // "host[:port]" (port 427 when absent); empty: no agent
    uint32_t timeoutMs = 15000;  // total wait of one search

    // The defaults overridden by QUOVELLA_SLP_ADDRESS, QUOVELLA_SLP_PORT,
    // QUOVELLA_SLP_DA and QUOVELLA_SLP_TIMEOUT_MS. A port or timeout that is
    // not a number in range gives SLP_PARAMETER_BAD (config unchanged).
    static Error FromEnvironment(Config& config);
};

class Handle;

// Opens a handle for the language tag (null or empty: "en"). The first form
// takes its configuration from the environment. SLP_PARAMETER_BAD for a
// malformed language tag or setting, SLP_NETWORK_INIT_FAILED when the address
// or the directory agent cannot be resolved to an IPv4 address.
Error Open(const char* language, bool isAsync, Handle** handle);
Error Open(const Config& config, const char* language, bool isAsync, Handle** handle);

// Waits for a search still running on the worker, then frees the handle.
// Never call it from inside a callback. A null handle is ignored.
void Close(Handle* handle);

// One report of a search. url is null with SLP_LAST_CALL and with errors.
// Answer false to stop the search; no further report follows then.
using SrvURLCallback = bool (*)(Handle* handle, const char* url, uint16_t lifetime, Error error, void* cookie);

// Finds the services of serviceType (required) in scopeList (null or empty:
// "DEFAULT") that match filter (an LDAPv3 filter, passed as given; null: all).
// Returns SLP_PARAMETER_BAD for a missing service type or callback,
// SLP_BUFFER_OVERFLOW when the request exceeds the datagram limit,
// SLP_HANDLE_IN_USE while another search runs, SLP_NETWORK_INIT_FAILED when
// no socket can be made and SLP_NETWORK_ERROR when the first request cannot
// be sent; no report is made then. Errors in replies, and
// SLP_NETWORK_TIMED_OUT when a directory agent does not answer, go to the
// callback.
Error FindSrvs(Handle* handle, const char* serviceType, const char* scopeList, const char* filter,
               SrvURLCallback callback, void* cookie);

// A service URL in parts: "service:x://host:1234/path" gives type
// "service:x", host "host", port 1234, network family "" (IP) and the
// remaining part "/path". IPv6 literals lose their brackets; a missing port
// is 0.
struct SrvURL {
    std::string serviceType;
    std::string host;
    int32_t port = 0;
    std::string netFamily;
    std::string srvPart;
};

// Parses url into a record the caller releases with Free. SLP_PARSE_ERROR
// for a malformed URL (*parsed stays null), SLP_PARAMETER_BAD for a null
// out-pointer.
Error ParseSrvURL(std::string_view url, SrvURL** parsed);
void Free(SrvURL* parsed);

}  // namespace qvslp
