// Private to the integrated-logon exchange: the GSS-API functions it calls,
// resolved at run time from the GSS-API library (nothing links it at build
// time; the header is included for its types only), and the mechanism OIDs.
#pragma once

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <cstdint>
#include <string>

namespace wsspi::detail {

// One entry per GSS-API call we use, typed after the header's declarations
// (decltype names them without linking them); every entry is set once the
// table is loaded.
struct GssFunctions {
    decltype(&gss_import_name) import_name;
    decltype(&gss_release_name) release_name;
    decltype(&gss_acquire_cred) acquire_cred;
    decltype(&gss_acquire_cred_with_password) acquire_cred_with_password;
    decltype(&gss_release_cred) release_cred;
    decltype(&gss_init_sec_context) init_sec_context;
    decltype(&gss_accept_sec_context) accept_sec_context;
    decltype(&gss_delete_sec_context) delete_sec_context;
    decltype(&gss_release_buffer) release_buffer;
    decltype(&gss_indicate_mechs) indicate_mechs;
    decltype(&gss_test_oid_set_member) test_oid_set_member;
    decltype(&gss_release_oid_set) release_oid_set;
    decltype(&gss_display_status) display_status;
};

// The loaded table (LoadSecurityInterface first); null before.
const GssFunctions* Gss();

// "host@<this host's name>" ("host@localhost" when the host has no name).
std::string LocalHostService();

// Name types and mechanisms, by value: the library's own OID variables are
// data symbols we would have to resolve as well, and the mechanism glue
// compares OIDs by their bytes.
extern gss_OID_desc g_ntUserName;          // 1.2.840.113554.1.2.1.1
extern gss_OID_desc g_ntHostBasedService;  // 1.2.840.113554.1.2.1.4
extern gss_OID_desc g_mechNtlm;            // 1.3.6.1.4.1.311.2.2.10
extern gss_OID_desc g_mechSpnego;          // 1.3.6.1.5.5.2
extern gss_OID_desc g_mechKerberos;        // 1.2.840.113554.1.2.2

}  // namespace wsspi::detail
