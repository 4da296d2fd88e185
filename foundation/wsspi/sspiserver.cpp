#include "foundation/wsspi/sspiserver.h"

#include "foundation/wsspi/gssapi_p.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace wsspi {

namespace {

const char kServerFile[] = ".\\src\\SspiServer";

// Whether the mechanism's minor status stands for the errno value code. The
// mechanism glue hands minor statuses on unchanged unless another mechanism
// of the process claimed the same number first; then it substitutes a
// number above 100000, and only the status text still tells the code.
bool MinorIs(OM_uint32 minor, int code, gss_OID mechanism)
{
    if (minor == OM_uint32(code))
        return true;
    const detail::GssFunctions* gss = detail::Gss();
    OM_uint32 ignored = 0;
    OM_uint32 messageContext = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    const OM_uint32 major = gss->display_status(
        &ignored, minor, GSS_C_MECH_CODE, mechanism, &messageContext, &text);
    bool same = false;
    if (!GSS_ERROR(major) && text.value != nullptr) {
        const char* expected = std::strerror(code);
        same = text.length == std::strlen(expected) &&
               std::memcmp(text.value, expected, text.length) == 0;
    }
    gss->release_buffer(&ignored, &text);
    return same;
}

// gss-ntlmssp answers the final (authenticate) message with GSS_S_FAILURE and
// EINVAL when the response does not prove the password, ENOENT when the user
// is not in NTLM_USER_FILE, and EACCES when winbind refuses the logon (or
// cannot be reached). Those are the platform's "logon denied"; every other
// failure is a failure of the exchange.
bool IsLogonDenied(OM_uint32 major, OM_uint32 minor, bool finalMessage,
                   gss_OID mechanism)
{
    if (!finalMessage || mechanism != &detail::g_mechNtlm)
        return false;
    if (GSS_CALLING_ERROR(major) != 0 ||
        GSS_ROUTINE_ERROR(major) != GSS_S_FAILURE)
        return false;
    return MinorIs(minor, EINVAL, mechanism) ||
           MinorIs(minor, ENOENT, mechanism) ||
           MinorIs(minor, EACCES, mechanism);
}

}  // namespace

SspiServer::SspiServer(const SspiPackage& package) : SspiCommon(package) {}

SspiServer::~SspiServer() = default;

int32_t SspiServer::Init()
{
    ReleaseCredentials();
    const detail::GssFunctions* gss = detail::Gss();
    OM_uint32 minor = 0;
    OM_uint32 ignored = 0;
    // gss-ntlmssp leaks the name it makes up for acceptor credentials without
    // one, at every Init; we give it the same name (this host's) ourselves.
    // Other mechanisms keep accepting for any of their principals.
    gss_name_t name = GSS_C_NO_NAME;
    if (m_package.GetMechanism() == &detail::g_mechNtlm) {
        const std::string local = detail::LocalHostService();
        gss_buffer_desc text = {local.size(), const_cast<char*>(local.data())};
        const OM_uint32 major = gss->import_name(
            &minor, &text, &detail::g_ntHostBasedService, &name);
        if (GSS_ERROR(major))
            throw new SspiException(kServerFile, __LINE__, ErrorNoCredentials, major,
                                    minor);
    }
    gss_OID_set_desc mechanisms = {1, m_package.GetMechanism()};
    const OM_uint32 major =
        gss->acquire_cred(&minor, name, GSS_C_INDEFINITE, &mechanisms,
                          GSS_C_ACCEPT, &m_credentials, nullptr, nullptr);
    if (name != GSS_C_NO_NAME)
        gss->release_name(&ignored, &name);
    CheckAcquired(major, minor, kServerFile);
    return 0;
}

unsigned char* SspiServer::Accept(const unsigned char* token)
{
    if (token == nullptr)
        throw new SspiException(kServerFile, __LINE__, ErrorNullPointer);
    // Without our credentials the library would pick acceptor credentials
    // of its own choosing.
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        throw new SspiException(kServerFile, __LINE__, ErrorNotInitialized);

    const uint32_t inputLength = CheckedTokenLength(token, kServerFile, StateFailed);
    gss_buffer_desc input = {
        inputLength, const_cast<unsigned char*>(GetTokenBytes(token))};
    unsigned char* reply = AllocateReply(kServerFile);

    const detail::GssFunctions* gss = detail::Gss();
    const bool finalMessage = m_context != GSS_C_NO_CONTEXT;
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major = gss->accept_sec_context(
        &minor, &m_context, m_credentials, &input, GSS_C_NO_CHANNEL_BINDINGS,
        nullptr, nullptr, &output, nullptr, nullptr, nullptr);

    if (major == GSS_S_COMPLETE) {
        m_state = StateComplete;
    } else if (major == GSS_S_CONTINUE_NEEDED) {
        m_state = StateContinue;
    } else if (IsLogonDenied(major, minor, finalMessage,
                             m_package.GetMechanism())) {
        m_state = StateDenied;
    } else {
        AbandonReply(&output, reply, kServerFile, StateFailed, major, minor);
    }
    return TakeOutputToken(&output, reply, kServerFile, StateFailed);
}

void SspiServer::Impersonate()
{
    throw new SspiException(kServerFile, __LINE__, ErrorImpersonationFailed,
                            kStatusUnsupportedFunction);
}

void SspiServer::RevertToSelf()
{
    throw new SspiException(kServerFile, __LINE__, ErrorRevertToSelfFailed,
                            kStatusUnsupportedFunction);
}

}  // namespace wsspi
