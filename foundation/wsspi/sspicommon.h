// What the client and server ends of the exchange share: the package, the
// credentials, the security context and the handshake state.
//
// An end lives for one handshake: made, Init, then Step and Accept in turn
// until the server's state leaves StateContinue. It belongs to one thread.
// The destructor deletes the security context and releases the credentials.
#pragma once

#include "foundation/wsspi/sspipackage.h"

#include <cstdint>

struct gss_buffer_desc_struct;
struct gss_ctx_id_struct;
struct gss_cred_id_struct;

namespace wsspi {

// Handshake state of an end.
enum HandshakeState : uint32_t {
    StateComplete = 0,
    StateDenied = 1,
    StateContinue = 2,  // the initial state
    StateFailed = 3,
};

class SspiCommon {
public:
    SspiCommon(const SspiCommon&) = delete;
    SspiCommon& operator=(const SspiCommon&) = delete;
    virtual ~SspiCommon();

    uint32_t GetState() const { return m_state; }
    bool HasContext() const { return m_hasContext; }
    const SspiPackage& GetPackage() const { return m_package; }

protected:
    // Copies the package (kind 3 for an invalid one); state StateContinue.
    explicit SspiCommon(const SspiPackage& package);

    // Releases the credentials held, if any.
    void ReleaseCredentials();
    // After a call that acquires m_credentials: when major is an error,
    // forgets the handle and throws kind 6 (from file, with both statuses).
    void CheckAcquired(uint32_t major, uint32_t minor, const char* file);
    // A reply block with room for the package's largest token; throws kind 7
    // (from file) when memory is short.
    unsigned char* AllocateReply(const char* file) const;
    // The bytes of a received token block, bounded by the package's largest
    // token; throws kind 9 (from file, with status kStatusInvalidToken) and
    // sets failedState when the block claims more.
    uint32_t CheckedTokenLength(const unsigned char* token, const char* file,
                                uint32_t failedState);
    // Hands the token a context call produced (output) over in reply:
    // copies it, releases output and marks the context as made; returns
    // reply. A token larger than the package's largest goes the way of
    // AbandonReply with status kStatusBufferTooSmall.
    unsigned char* TakeOutputToken(gss_buffer_desc_struct* output,
                                   unsigned char* reply, const char* file,
                                   uint32_t failedState);
    // A context call failed: releases output, frees reply, sets failedState
    // and throws kind 9 (from file, with the statuses given).
    [[noreturn]] void AbandonReply(gss_buffer_desc_struct* output,
                                   unsigned char* reply, const char* file,
                                   uint32_t failedState, uint32_t status,
                                   uint32_t minorStatus = 0);

    gss_ctx_id_struct* m_context = nullptr;
    bool m_hasContext = false;
    SspiPackage m_package;
    gss_cred_id_struct* m_credentials = nullptr;
    uint32_t m_state = StateContinue;
};

}  // namespace wsspi
