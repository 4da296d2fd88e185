// The accepting end of the exchange.
//
// Init acquires acceptor credentials for the package's mechanism. For "NTLM"
// the passwords are checked by gss-ntlmssp: against the file named by the
// environment variable NTLM_USER_FILE (lines "DOMAIN:user:password"), else
// through winbind.
//
// Accept maps the mechanism's answer onto the handshake state:
//   complete -> StateComplete, continue needed -> StateContinue,
//   a rejected password or unknown user on the final NTLM message ->
//   StateDenied (no exception), anything else -> StateFailed and kind 9.
#pragma once

#include "foundation/wsspi/sspicommon.h"

namespace wsspi {

class SspiServer : public SspiCommon {
public:
    // Copies the package (kind 3 for an invalid one).
    explicit SspiServer(const SspiPackage& package);
    ~SspiServer() override;

    // Acquires acceptor credentials and returns 0; kind 6 with the GSS-API
    // major status when that fails. A second call replaces the credentials.
    virtual int32_t Init();

    // Takes the client's token block and returns the reply block, which the
    // caller frees with FreeToken (its length is 0 when there is nothing to
    // send). Throws kind 8 for a null token, kind 1 before Init, kind 7 when
    // memory is short, and kind 9 (state StateFailed) when the mechanism
    // fails otherwise or the token or reply exceeds the package's largest
    // token. A denied logon returns normally with state StateDenied.
    virtual unsigned char* Accept(const unsigned char* token);

    // Acting as the client on the calling thread has no counterpart here:
    // these always throw kind 10 and kind 11 with status
    // kStatusUnsupportedFunction.
    virtual void Impersonate();
    virtual void RevertToSelf();
};

}  // namespace wsspi
