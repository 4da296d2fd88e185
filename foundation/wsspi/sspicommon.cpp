#include "foundation/wsspi/sspicommon.h"

#include "foundation/wsspi/gssapi_p.h"

#include <cstring>

namespace wsspi {

SspiCommon::SspiCommon(const SspiPackage& package) : m_package(package) {}

SspiCommon::~SspiCommon()
{
    const detail::GssFunctions* gss = detail::Gss();
    // A valid package implies a loaded table; the check keeps a destructor
    // from ever dereferencing null.
    if (gss == nullptr)
        return;
    OM_uint32 minor = 0;
    if (m_context != GSS_C_NO_CONTEXT)
        gss->delete_sec_context(&minor, &m_context, GSS_C_NO_BUFFER);
    ReleaseCredentials();
}

void SspiCommon::ReleaseCredentials()
{
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        return;
    OM_uint32 minor = 0;
    detail::Gss()->release_cred(&minor, &m_credentials);
    m_credentials = GSS_C_NO_CREDENTIAL;
}

void SspiCommon::CheckAcquired(uint32_t major, uint32_t minor, const char* file)
{
    if (!GSS_ERROR(major))
        return;
    m_credentials = GSS_C_NO_CREDENTIAL;
    throw new SspiException(file, __LINE__, ErrorNoCredentials, major, minor);
}

unsigned char* SspiCommon::AllocateReply(const char* file) const
{
    unsigned char* reply = AllocateToken(m_package.GetInfo().maxToken);
    if (reply == nullptr)
        throw new SspiException(file, __LINE__, ErrorNoMemory);
    return reply;
}

uint32_t SspiCommon::CheckedTokenLength(const unsigned char* token,
                                        const char* file, uint32_t failedState)
{
    const uint32_t length = GetTokenLength(token);
    if (length > m_package.GetInfo().maxToken) {
        m_state = failedState;
        throw new SspiException(file, __LINE__, ErrorAuthFailed,
                                kStatusInvalidToken);
    }
    return length;
}

unsigned char* SspiCommon::TakeOutputToken(gss_buffer_desc_struct* output,
                                           unsigned char* reply,
                                           const char* file,
                                           uint32_t failedState)
{
    if (output->length > m_package.GetInfo().maxToken)
        AbandonReply(output, reply, file, failedState, kStatusBufferTooSmall);
    if (output->length != 0)
        std::memcpy(GetTokenBytes(reply), output->value, output->length);
    SetTokenLength(reply, static_cast<uint32_t>(output->length));
    OM_uint32 ignored = 0;
    detail::Gss()->release_buffer(&ignored, output);
    m_hasContext = true;
    return reply;
}

void SspiCommon::AbandonReply(gss_buffer_desc_struct* output,
                              unsigned char* reply, const char* file,
                              uint32_t failedState, uint32_t status,
                              uint32_t minorStatus)
{
    m_state = failedState;
    OM_uint32 ignored = 0;
    detail::Gss()->release_buffer(&ignored, output);
    FreeToken(reply);
    throw new SspiException(file, __LINE__, ErrorAuthFailed, status,
                            minorStatus);
}

}  // namespace wsspi
