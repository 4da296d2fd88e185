// The integrated-logon exchange: a client object turns a user's credentials
// into tokens, a server object accepts them, and the two swap tokens until
// the security package calls the handshake complete or denied.
//
// Here the security packages are GSS-API mechanisms ("NTLM" is the NTLM
// mechanism of gss-ntlmssp), and the GSS-API library is loaded at run time on
// the first package lookup (LoadSecurityInterface).
//
// Errors are thrown as a pointer to a new SspiException; the catcher deletes
// it. This header holds the exception, the token blocks and the loader; the
// package, server and client have headers of their own.
#pragma once

#include <cstdint>

namespace wsspi {

// Error kinds of SspiException; each has the text KindText gives.
enum ErrorKind : uint32_t {
    ErrorSuccess = 0,
    ErrorNotInitialized = 1,
    ErrorNoLibrary = 2,
    ErrorNoPackage = 3,
    ErrorPackageEnumerationFailed = 4,
    ErrorNoSecurityInterface = 5,
    ErrorNoCredentials = 6,
    ErrorNoMemory = 7,
    ErrorNullPointer = 8,
    ErrorAuthFailed = 9,
    ErrorImpersonationFailed = 10,
    ErrorRevertToSelfFailed = 11,
    ErrorInvalidArrayIndex = 12,
    ErrorUnknown = 13,
    ErrorKindLimit = 16,  // larger kinds are stored as this one
};

// Status values of our own decisions (no GSS-API call behind them); they
// keep the platform's numbers. A failed GSS-API call reports its major status
// instead (always below 0x04000000, so the two never meet).
constexpr uint32_t kStatusUnsupportedFunction = 0x80090302u;
constexpr uint32_t kStatusPackageNotFound = 0x80090305u;
constexpr uint32_t kStatusInvalidToken = 0x80090308u;
constexpr uint32_t kStatusNoCredentials = 0x8009030Eu;
constexpr uint32_t kStatusBufferTooSmall = 0x80090321u;

// A failure of the exchange. Thrown by pointer (throw new SspiException(...));
// whoever catches it deletes it. Immutable after construction; carries no
// credentials.
class SspiException {
public:
    // file: the source name text of the thrower (".\src\SspiClient" ...);
    // kind above 16 is stored as 16; status: see the constants above;
    // minorStatus: the GSS-API minor status when a GSS-API call failed.
    SspiException(const char* file, int32_t line, uint32_t kind,
                  uint32_t status = 0, uint32_t minorStatus = 0);
    SspiException(const SspiException&) = default;
    SspiException& operator=(const SspiException&) = default;
    virtual ~SspiException() = default;

    const char* GetFile() const { return m_file; }
    int32_t GetLine() const { return m_line; }
    uint32_t GetKind() const { return m_kind; }
    uint32_t GetStatus() const { return m_status; }
    uint32_t GetMinorStatus() const { return m_minorStatus; }
    // The text of this exception's kind.
    const char* GetText() const { return KindText(m_kind); }

    // The text of a kind; kinds without a text of their own (14 and up)
    // give the text of ErrorUnknown.
    static const char* KindText(uint32_t kind);

private:
    const char* m_file;  // a literal of the thrower
    int32_t m_line;
    uint32_t m_kind;
    uint32_t m_status;
    uint32_t m_minorStatus;
};

// Token block passed between client and server: a 32-bit length, least
// significant byte first, then the token bytes.
//
// AllocateToken makes a block with room for size token bytes and length 0,
// or returns null when memory is short. FreeToken frees a block made here
// (null is allowed). Whoever receives a block from Step or Accept frees it.
unsigned char* AllocateToken(uint32_t size);
void FreeToken(unsigned char* token);
uint32_t GetTokenLength(const unsigned char* token);
void SetTokenLength(unsigned char* token, uint32_t length);
inline unsigned char* GetTokenBytes(unsigned char* token) { return token + 4; }
inline const unsigned char* GetTokenBytes(const unsigned char* token)
{
    return token + 4;
}

// Environment variable naming the GSS-API library to load in place of
// "libgssapi_krb5.so.2".
constexpr const char* kLibraryVariable = "QUOVELLA_GSSAPI_LIBRARY";

// Loads the GSS-API library and resolves the calls the exchange makes, once
// per process (later calls return at once; a failed load is tried again by
// the next call). Throws kind 2 when the library cannot be loaded and kind 5
// when a call is missing from it. Thread-safe. The library stays loaded until
// the process ends.
void LoadSecurityInterface();

}  // namespace wsspi
