#include "foundation/wsspi/wsspi.h"

#include "foundation/lbyteorder.h"
#include "foundation/wsspi/gssapi_p.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace wsspi {

namespace {

const char kWsspiFile[] = ".\\src\\wsspi";
const char kDefaultLibrary[] = "libgssapi_krb5.so.2";

const char* const kKindTexts[] = {
    "ErrorSuccess: no errors",
    "ErrorNotInitialized: SspiInitialize() was not called",
    "ErrorNoLibrary: provider dll was not found",
    "ErrorNoPackage: no package was found",
    "ErrorPackageEnumerationFailed: EnumerateSecurityPackages() failed",
    "ErrorNoSecurityInterface: failed to setup security interface",
    "ErrorNoCredentials: no credentials could be obtained",
    "ErrorNoMemory: not enough memory to complete the operation",
    "ErrorNullPointer: an invalid null pointer was passed",
    "ErrorAuthFailed: authentication failed",
    "ErrorImpersonationFailed: impersonation failed",
    "ErrorRevertToSelfFailed: failed to revert to original security context",
    "ErrorInvalidArrayIndex: array index was out of bounds",
    "ErrorUnknown: unknown error",
};

detail::GssFunctions g_table;
// Published with release order once every entry of g_table is set, so that a
// thread seeing it non-null also sees the entries.
std::atomic<const detail::GssFunctions*> g_loaded{nullptr};
std::mutex g_loadMutex;

template <typename F>
bool Resolve(void* library, const char* name, F& entry)
{
    void* address = dlsym(library, name);
    if (address == nullptr)
        return false;
    entry = reinterpret_cast<F>(address);
    return true;
}

}  // namespace

namespace detail {

gss_OID_desc g_ntUserName = {
    10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x01")};
gss_OID_desc g_ntHostBasedService = {
    10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x04")};
gss_OID_desc g_mechNtlm = {
    10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};
gss_OID_desc g_mechSpnego = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};
gss_OID_desc g_mechKerberos = {
    9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02")};

std::string LocalHostService()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "host@localhost";
    return std::string("host@") + host;
}

const GssFunctions* Gss()
{
    return g_loaded.load(std::memory_order_acquire);
}

}  // namespace detail

SspiException::SspiException(const char* file, int32_t line, uint32_t kind,
                             uint32_t status, uint32_t minorStatus)
    : m_file(file ? file : ""),
      m_line(line),
      m_kind(kind > ErrorKindLimit ? uint32_t(ErrorKindLimit) : kind),
      m_status(status),
      m_minorStatus(minorStatus)
{
}

const char* SspiException::KindText(uint32_t kind)
{
    if (kind < sizeof kKindTexts / sizeof kKindTexts[0])
        return kKindTexts[kind];
    return kKindTexts[ErrorUnknown];
}

unsigned char* AllocateToken(uint32_t size)
{
    // size_t arithmetic: size + 4 cannot wrap.
    auto* block = new (std::nothrow) unsigned char[size_t(size) + 4];
    if (block != nullptr)
        SetTokenLength(block, 0);
    return block;
}

void FreeToken(unsigned char* token)
{
    delete[] token;
}

uint32_t GetTokenLength(const unsigned char* token)
{
    return QVFC::LoadLE32(token);
}

void SetTokenLength(unsigned char* token, uint32_t length)
{
    QVFC::StoreLE32(token, length);
}

void LoadSecurityInterface()
{
    if (detail::Gss() != nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_loadMutex);
    if (detail::Gss() != nullptr)
        return;

    const char* name = std::getenv(kLibraryVariable);
    if (name == nullptr || *name == '\0')
        name = kDefaultLibrary;
    // Never closed: contexts and credentials of the library may live until
    // the process ends.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw new SspiException(kWsspiFile, __LINE__, ErrorNoLibrary);

    detail::GssFunctions& t = g_table;
    const bool complete =
        Resolve(library, "gss_import_name", t.import_name) &&
        Resolve(library, "gss_release_name", t.release_name) &&
        Resolve(library, "gss_acquire_cred", t.acquire_cred) &&
        Resolve(library, "gss_acquire_cred_with_password",
                t.acquire_cred_with_password) &&
        Resolve(library, "gss_release_cred", t.release_cred) &&
        Resolve(library, "gss_init_sec_context", t.init_sec_context) &&
        Resolve(library, "gss_accept_sec_context", t.accept_sec_context) &&
        Resolve(library, "gss_delete_sec_context", t.delete_sec_context) &&
        Resolve(library, "gss_release_buffer", t.release_buffer) &&
        Resolve(library, "gss_indicate_mechs", t.indicate_mechs) &&
        Resolve(library, "gss_test_oid_set_member", t.test_oid_set_member) &&
        Resolve(library, "gss_release_oid_set", t.release_oid_set) &&
        Resolve(library, "gss_display_status", t.display_status);
    if (!complete)
        throw new SspiException(kWsspiFile, __LINE__, ErrorNoSecurityInterface);
    g_loaded.store(&g_table, std::memory_order_release);
}

}  // namespace wsspi
