// The initiating end of the exchange.
//
// Init(domain, user, password) acquires credentials for that identity;
// Init() takes the default credentials of the mechanism (for "NTLM": the
// NTLMUSER/USER account in NTLM_USER_FILE, or winbind's cache). The client
// keeps copies of domain, user and password for its lifetime and zeroes them
// when they are freed; it never logs or reports them.
//
// Step requests mutual authentication over a connection (GSS_C_MUTUAL_FLAG;
// a connection is GSS-API's only mode, so that half has no flag). Without a
// target name the target is the host-based service "host@<this host>";
// a target "service/host[:port][@REALM]" becomes "service@host".
#pragma once

#include "foundation/wsspi/sspicommon.h"

namespace wsspi {

class SspiClient : public SspiCommon {
public:
    // Copies the package (kind 3 for an invalid one) and the target name
    // (null: none).
    explicit SspiClient(const SspiPackage& package,
                        const char* targetName = nullptr);
    ~SspiClient() override;

    // Acquires the default credentials and returns 0; kind 6 with the
    // GSS-API major status when there are none.
    virtual int32_t Init();
    // Copies the identity (domain may be null or empty) and acquires
    // credentials for it; returns 0. Throws kind 8 for a null user or
    // password and kind 6 when the credentials cannot be had (an empty
    // password among them). A second call replaces identity and credentials.
    virtual int32_t Init(const char* domain, const char* user,
                         const char* password);

    // Takes the server's reply block (null for the first step) and returns
    // the next client token block, which the caller frees with FreeToken.
    // Throws kind 1 before Init, kind 7 when memory is short and kind 9 (state
    // StateDenied) when the mechanism fails or a token exceeds the package's
    // largest token.
    virtual unsigned char* Step(const unsigned char* token = nullptr);

private:
    void FreeIdentity();

    char* m_targetName = nullptr;
    // The identity as the platform takes it for the ANSI character set.
    char* m_user = nullptr;
    uint32_t m_userLength = 0;
    char* m_domain = nullptr;
    uint32_t m_domainLength = 0;
    char* m_password = nullptr;
    uint32_t m_passwordLength = 0;
    uint32_t m_flags = 0;  // 1: ANSI
};

}  // namespace wsspi
