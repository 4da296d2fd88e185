#include "foundation/wsspi/sspipackage.h"

#include "base/lascii.h"
#include "foundation/wsspi/gssapi_p.h"

#include <strings.h>

namespace wsspi {

namespace {

const char kPackageFile[] = ".\\src\\SspiPackage";

// Capability bits with the platform's values.
constexpr uint32_t kFlagIntegrity = 0x1;
constexpr uint32_t kFlagPrivacy = 0x2;
constexpr uint32_t kFlagTokenOnly = 0x4;
constexpr uint32_t kFlagConnection = 0x10;
constexpr uint32_t kFlagNegotiable = 0x800;
constexpr uint32_t kFlagGssCompatible = 0x1000;
constexpr uint32_t kFlagMutualAuth = 0x10000;

constexpr uint32_t kCommonFlags = kFlagIntegrity | kFlagPrivacy |
                                  kFlagTokenOnly | kFlagConnection |
                                  kFlagGssCompatible;

struct KnownPackage {
    const char* name;
    gss_OID mechanism;
    uint32_t capabilities;
    uint16_t rpcId;
    // NTLM messages stay well below this; Kerberos tickets with large
    // group lists (and SPNEGO wrapping them) need the larger bound.
    uint32_t maxToken;
    const char* comment;
};

const KnownPackage kPackages[] = {
    {"NTLM", &detail::g_mechNtlm, kCommonFlags | kFlagNegotiable, 10, 12000,
     "NTLM over GSS-API"},
    {"Negotiate", &detail::g_mechSpnego, kCommonFlags | kFlagMutualAuth, 9,
     48000, "SPNEGO over GSS-API"},
    {"Kerberos", &detail::g_mechKerberos,
     kCommonFlags | kFlagNegotiable | kFlagMutualAuth, 16, 48000,
     "Kerberos 5 over GSS-API"},
};

const KnownPackage* FindKnown(const char* name)
{
    for (const KnownPackage& p : kPackages) {
        if (QVFC::AsciiEqualNoCase(p.name, name))
            return &p;
    }
    return nullptr;
}

// Whether the GSS-API library offers the mechanism; throws kind 3 when it
// cannot say.
bool IsOffered(gss_OID mechanism)
{
    const detail::GssFunctions* gss = detail::Gss();
    OM_uint32 minor = 0;
    gss_OID_set mechanisms = GSS_C_NO_OID_SET;
    OM_uint32 major = gss->indicate_mechs(&minor, &mechanisms);
    if (GSS_ERROR(major))
        throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage, major, minor);
    int present = 0;
    major = gss->test_oid_set_member(&minor, mechanism, mechanisms, &present);
    OM_uint32 ignored = 0;
    gss->release_oid_set(&ignored, &mechanisms);
    if (GSS_ERROR(major))
        throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage, major, minor);
    return present != 0;
}

}  // namespace

SspiPackage::SspiPackage(const char* name)
{
    LoadSecurityInterface();
    if (name == nullptr)
        return;
    const KnownPackage* known = FindKnown(name);
    if (known == nullptr || !IsOffered(known->mechanism))
        throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage,
                                kStatusPackageNotFound);
    m_info.capabilities = known->capabilities;
    m_info.version = 1;
    m_info.rpcId = known->rpcId;
    m_info.maxToken = known->maxToken;
    m_info.name = known->name;
    m_info.comment = known->comment;
    m_mechanism = known->mechanism;
    m_valid = true;
}

SspiPackage::SspiPackage(const SspiPackage& other)
{
    if (!other.m_valid)
        throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage);
    m_info = other.m_info;
    m_mechanism = other.m_mechanism;
    m_valid = true;
}

SspiPackage& SspiPackage::operator=(const SspiPackage& other)
{
    if (this != &other) {
        if (!other.m_valid)
            throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage);
        m_info = other.m_info;
        m_mechanism = other.m_mechanism;
        m_valid = true;
    }
    return *this;
}

SspiPackage::~SspiPackage() = default;

const SspiPackageInfo& SspiPackage::GetInfo() const
{
    if (!m_valid)
        throw new SspiException(kPackageFile, __LINE__, ErrorNoPackage);
    return m_info;
}

}  // namespace wsspi
