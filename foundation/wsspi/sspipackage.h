// A security package by name, with its description.
//
// Packages and the GSS-API mechanisms behind them:
//   "NTLM"      NTLM (gss-ntlmssp, 1.3.6.1.4.1.311.2.2.10)
//   "Negotiate" SPNEGO (1.3.6.1.5.5.2)
//   "Kerberos"  Kerberos 5 (1.2.840.113554.1.2.2)
// Names compare without regard to case. A package is found only when the
// GSS-API library offers its mechanism.
//
// Ownership: a package owns copies of its texts. Threads: a package may be
// read from any thread; the first lookup of the process loads the GSS-API
// library (see LoadSecurityInterface).
#pragma once

#include "foundation/lstring.h"
#include "foundation/wsspi/wsspi.h"

#include <cstdint>

struct gss_OID_desc_struct;

namespace wsspi {

// A package as the exchange describes it.
struct SspiPackageInfo {
    uint32_t capabilities = 0;   // SECPKG_FLAG_* bits we can vouch for
    uint16_t version = 0;
    uint16_t rpcId = 0;          // the DCE RPC authentication service number
    uint32_t maxToken = 0;       // largest token, in bytes
    QVFC::LString name;
    QVFC::LString comment;
};

class SspiPackage {
public:
    // Looks the package up. A null name gives an invalid package. Throws
    // kind 2 or 5 when the GSS-API library cannot be loaded, and kind 3 with
    // status kStatusPackageNotFound when the name is unknown or the library
    // does not offer the mechanism (or GSS_S_* when asking it fails).
    explicit SspiPackage(const char* name);
    // Copies a valid package; throws kind 3 for an invalid one.
    SspiPackage(const SspiPackage& other);
    SspiPackage& operator=(const SspiPackage& other);
    virtual ~SspiPackage();

    bool IsValid() const { return m_valid; }
    // The description; throws kind 3 for an invalid package.
    const SspiPackageInfo& GetInfo() const;

    // The mechanism of a valid package (null for an invalid one); for the
    // exchange's own use.
    gss_OID_desc_struct* GetMechanism() const { return m_mechanism; }

private:
    bool m_valid = false;
    SspiPackageInfo m_info;
    gss_OID_desc_struct* m_mechanism = nullptr;
};

}  // namespace wsspi
