// Security identifiers of accounts, in the platform's binary layout:
// revision (1), sub-authority count (at most 15), the 48-bit identifier
// authority big-endian in 6 bytes, then the 32-bit sub-authorities
// little-endian. The text form is "S-1-<authority>-<sub>-...".
//
// The process user's SID comes from winbind (the uid's mapping); without a
// winbind daemon there is none.
//
// Ownership: an LSid owns its heap copy of the SID bytes. Threads: an LSid
// may be read from several threads; the look-ups may be called from any
// thread.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>

namespace QVFC {

class LSid {
public:
    static constexpr uint8_t kMaxSubAuthorities = 15;

    // No SID (length 0, not valid).
    LSid() = default;
    // Copies length bytes from sid (nothing when sid is null). The bytes are
    // kept as given; IsValid says whether they form a SID.
    LSid(const void* sid, uint32_t length);
    // A SID from its parts; no SID when authority needs more than 48 bits or
    // count exceeds kMaxSubAuthorities.
    static LSid FromParts(uint64_t authority, const uint32_t* subAuthorities,
                          uint8_t count);

    LSid(const LSid& other);
    LSid& operator=(const LSid& other);
    LSid(LSid&& other) noexcept;
    LSid& operator=(LSid&& other) noexcept;
    virtual ~LSid();

    const unsigned char* GetSid() const { return m_sid; }
    uint32_t GetLength() const { return m_length; }
    // Revision 1, at most 15 sub-authorities and exactly the length they
    // need.
    bool IsValid() const;

    // Parts of a valid SID (0 for an invalid one or an index out of range).
    uint64_t GetAuthority() const;
    uint8_t GetSubAuthorityCount() const;
    uint32_t GetSubAuthority(uint8_t index) const;

    // "S-1-5-21-..."; the empty text for an invalid SID. Authorities of 2^32
    // and more are written as 0x and twelve upper-case hex digits.
    LString ToString() const;

    // The account domain of an account SID: for S-1-5-21-a-b-c-... the SID
    // S-1-5-21-a-b-c; no SID for any other.
    LSid GetAccountDomainSid() const;

private:
    unsigned char* m_sid = nullptr;
    uint32_t m_length = 0;
};

// The SID of the process's effective user as winbind maps it; no SID when
// winbind is absent or knows none.
LSid GetProcessUserSid();

// The SID of an account or domain name (DOMAIN\account, or a bare
// domain or account name) as winbind knows it, as text; the empty text when
// the name is unknown or winbind is absent.
LString LookupAccountSidText(const LString& name);

// The account domain SID of the process user as text; the empty text when
// there is none (no winbind, or a user that is not a domain account).
LString GetDomainSidText();
// The same for a given user SID.
LString GetDomainSidText(const LSid& userSid);

}  // namespace QVFC
