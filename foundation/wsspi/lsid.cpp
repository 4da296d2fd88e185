#include "foundation/wsspi/lsid.h"

#include "foundation/lbyteorder.h"

#include <unistd.h>

#include <cinttypes>
#include <cstring>
#include <utility>

extern "C" {
#include <wbclient.h>
}

namespace QVFC {

namespace {

constexpr uint32_t kHeaderLength = 8;
constexpr uint64_t kNtAuthority = 5;
constexpr uint32_t kNonUniqueAuthority = 21;  // account domains
constexpr uint8_t kDomainSubAuthorities = 4;  // 21 and three numbers

}  // namespace

LSid::LSid(const void* sid, uint32_t length)
{
    if (sid == nullptr || length == 0)
        return;
    m_sid = new unsigned char[length];
    std::memcpy(m_sid, sid, length);
    m_length = length;
}

LSid LSid::FromParts(uint64_t authority, const uint32_t* subAuthorities,
                     uint8_t count)
{
    if (authority >> 48 != 0 || count > kMaxSubAuthorities ||
        (count != 0 && subAuthorities == nullptr))
        return LSid();
    unsigned char bytes[kHeaderLength + 4 * kMaxSubAuthorities];
    bytes[0] = 1;
    bytes[1] = count;
    for (int i = 0; i < 6; ++i)
        bytes[2 + i] = static_cast<unsigned char>(authority >> (8 * (5 - i)));
    for (uint8_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[kHeaderLength + 4 * i + b] =
                static_cast<unsigned char>(subAuthorities[i] >> (8 * b));
    }
    return LSid(bytes, kHeaderLength + 4u * count);
}

LSid::LSid(const LSid& other) : LSid(other.m_sid, other.m_length) {}

LSid& LSid::operator=(const LSid& other)
{
    if (this != &other) {
        LSid copy(other);
        std::swap(m_sid, copy.m_sid);
        std::swap(m_length, copy.m_length);
    }
    return *this;
}

LSid::LSid(LSid&& other) noexcept
    : m_sid(std::exchange(other.m_sid, nullptr)),
      m_length(std::exchange(other.m_length, 0))
{
}

LSid& LSid::operator=(LSid&& other) noexcept
{
    if (this != &other) {
        delete[] m_sid;
        m_sid = std::exchange(other.m_sid, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

LSid::~LSid()
{
    delete[] m_sid;
}

bool LSid::IsValid() const
{
    return m_length >= kHeaderLength && m_sid[0] == 1 &&
           m_sid[1] <= kMaxSubAuthorities &&
           m_length == kHeaderLength + 4u * m_sid[1];
}

uint64_t LSid::GetAuthority() const
{
    if (!IsValid())
        return 0;
    uint64_t authority = 0;
    for (int i = 0; i < 6; ++i)
        authority = authority << 8 | m_sid[2 + i];
    return authority;
}

uint8_t LSid::GetSubAuthorityCount() const
{
    return IsValid() ? m_sid[1] : 0;
}

uint32_t LSid::GetSubAuthority(uint8_t index) const
{
    if (!IsValid() || index >= m_sid[1])
        return 0;
    const unsigned char* p = m_sid + kHeaderLength + 4 * index;
    return LoadLE32(p);
}

LString LSid::ToString() const
{
    if (!IsValid())
        return LString();
    const uint64_t authority = GetAuthority();
    LString text;
    if (authority >> 32 == 0)
        text.Format("S-1-%" PRIu64, authority);
    else
        text.Format("S-1-0x%012" PRIX64, authority);
    for (uint8_t i = 0; i < GetSubAuthorityCount(); ++i)
        text += LString::MakeFormatted("-%" PRIu32, GetSubAuthority(i));
    return text;
}

LSid LSid::GetAccountDomainSid() const
{
    if (GetAuthority() != kNtAuthority ||
        GetSubAuthorityCount() < kDomainSubAuthorities ||
        GetSubAuthority(0) != kNonUniqueAuthority)
        return LSid();
    uint32_t parts[kDomainSubAuthorities];
    for (uint8_t i = 0; i < kDomainSubAuthorities; ++i)
        parts[i] = GetSubAuthority(i);
    return FromParts(kNtAuthority, parts, kDomainSubAuthorities);
}

namespace {

LSid FromWinbind(const struct wbcDomainSid& sid)
{
    uint64_t authority = 0;
    for (int i = 0; i < 6; ++i)
        authority = authority << 8 | sid.id_auth[i];
    if (sid.sid_rev_num != 1 || sid.num_auths > LSid::kMaxSubAuthorities)
        return LSid();
    return LSid::FromParts(authority, sid.sub_auths, sid.num_auths);
}

}  // namespace

LSid GetProcessUserSid()
{
    struct wbcDomainSid sid;
    std::memset(&sid, 0, sizeof sid);
    if (!WBC_ERROR_IS_OK(wbcUidToSid(geteuid(), &sid)))
        return LSid();
    return FromWinbind(sid);
}

LString LookupAccountSidText(const LString& name)
{
    if (name.empty())
        return LString();
    struct wbcDomainSid sid;
    enum wbcSidType type = WBC_SID_NAME_USE_NONE;
    // "DOMAIN\account" names an account; a bare name is first taken as a
    // domain, then as an account of the default domain.
    const size_t slash = name.find('\\');
    const std::string domain = slash == std::string::npos ? std::string(name) : name.substr(0, slash);
    const std::string account = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    std::memset(&sid, 0, sizeof sid);
    if (WBC_ERROR_IS_OK(wbcLookupName(domain.c_str(), account.c_str(), &sid, &type)))
        return FromWinbind(sid).ToString();
    if (slash != std::string::npos)
        return LString();
    std::memset(&sid, 0, sizeof sid);
    if (WBC_ERROR_IS_OK(wbcLookupName("", name.c_str(), &sid, &type)))
        return FromWinbind(sid).ToString();
    return LString();
}

LString GetDomainSidText(const LSid& userSid)
{
    return userSid.GetAccountDomainSid().ToString();
}

LString GetDomainSidText()
{
    return GetDomainSidText(GetProcessUserSid());
}

}  // namespace QVFC
