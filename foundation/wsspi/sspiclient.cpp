#include "foundation/wsspi/sspiclient.h"

#include "foundation/wsspi/gssapi_p.h"

#include <cstring>
#include <string>

namespace wsspi {

namespace {

const char kClientFile[] = ".\\src\\SspiClient";

char* CopyText(const char* text, uint32_t& length)
{
    const size_t size = std::strlen(text);
    length = static_cast<uint32_t>(size);
    char* copy = new char[size + 1];
    std::memcpy(copy, text, size + 1);
    return copy;
}

// Zeroes before freeing: the identity includes the password.
void FreeText(char*& text, uint32_t& length)
{
    if (text != nullptr) {
        explicit_bzero(text, length);
        delete[] text;
    }
    text = nullptr;
    length = 0;
}

// The host-based service name GSS-API wants for a target.
std::string HostBasedTarget(const char* targetName)
{
    if (targetName == nullptr)
        return detail::LocalHostService();
    std::string target(targetName);
    const size_t slash = target.find('/');
    if (slash == std::string::npos)
        return target;
    std::string host = target.substr(slash + 1);
    host = host.substr(0, host.find_first_of(":@/"));
    return target.substr(0, slash) + "@" + host;
}

}  // namespace

SspiClient::SspiClient(const SspiPackage& package, const char* targetName)
    : SspiCommon(package)
{
    if (targetName != nullptr) {
        uint32_t length = 0;
        m_targetName = CopyText(targetName, length);
    }
}

SspiClient::~SspiClient()
{
    FreeIdentity();
    delete[] m_targetName;
}

void SspiClient::FreeIdentity()
{
    FreeText(m_user, m_userLength);
    FreeText(m_domain, m_domainLength);
    FreeText(m_password, m_passwordLength);
    m_flags = 0;
}

int32_t SspiClient::Init()
{
    ReleaseCredentials();
    FreeIdentity();
    gss_OID_set_desc mechanisms = {1, m_package.GetMechanism()};
    OM_uint32 minor = 0;
    const OM_uint32 major = detail::Gss()->acquire_cred(
        &minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechanisms, GSS_C_INITIATE,
        &m_credentials, nullptr, nullptr);
    CheckAcquired(major, minor, kClientFile);
    return 0;
}

int32_t SspiClient::Init(const char* domain, const char* user,
                         const char* password)
{
    if (user == nullptr || password == nullptr)
        throw new SspiException(kClientFile, __LINE__, ErrorNullPointer);
    ReleaseCredentials();
    FreeIdentity();
    m_user = CopyText(user, m_userLength);
    m_domain = CopyText(domain != nullptr ? domain : "", m_domainLength);
    m_password = CopyText(password, m_passwordLength);
    m_flags = 1;

    // An empty password is refused here: a mechanism may take "no password"
    // as leave to use stored credentials, which would let anyone through a
    // password check.
    if (m_passwordLength == 0)
        throw new SspiException(kClientFile, __LINE__, ErrorNoCredentials,
                                kStatusNoCredentials);

    const detail::GssFunctions* gss = detail::Gss();
    std::string principal;
    if (m_domainLength != 0)
        principal.append(m_domain).append("\\");
    principal.append(m_user);
    gss_buffer_desc nameText = {principal.size(), principal.data()};
    gss_name_t name = GSS_C_NO_NAME;
    OM_uint32 minor = 0;
    OM_uint32 major =
        gss->import_name(&minor, &nameText, &detail::g_ntUserName, &name);
    if (GSS_ERROR(major))
        throw new SspiException(kClientFile, __LINE__, ErrorNoCredentials, major,
                                minor);

    // gss-ntlmssp reads the password as a C string: the copy ends in a zero.
    gss_buffer_desc secret = {m_passwordLength, m_password};
    gss_OID_set_desc mechanisms = {1, m_package.GetMechanism()};
    major = gss->acquire_cred_with_password(
        &minor, name, &secret, GSS_C_INDEFINITE, &mechanisms, GSS_C_INITIATE,
        &m_credentials, nullptr, nullptr);
    OM_uint32 ignored = 0;
    gss->release_name(&ignored, &name);
    CheckAcquired(major, minor, kClientFile);
    return 0;
}

unsigned char* SspiClient::Step(const unsigned char* token)
{
    // Without credentials the library would use the default ones, and a
    // failed Init would go unnoticed.
    if (m_credentials == GSS_C_NO_CREDENTIAL)
        throw new SspiException(kClientFile, __LINE__, ErrorNotInitialized);

    gss_buffer_desc input = GSS_C_EMPTY_BUFFER;
    if (token != nullptr) {
        input.length = CheckedTokenLength(token, kClientFile, StateDenied);
        input.value = const_cast<unsigned char*>(GetTokenBytes(token));
    }
    unsigned char* reply = AllocateReply(kClientFile);

    const detail::GssFunctions* gss = detail::Gss();
    OM_uint32 minor = 0;
    OM_uint32 ignored = 0;
    const std::string targetText = HostBasedTarget(m_targetName);
    gss_buffer_desc targetBuffer = {targetText.size(),
                                    const_cast<char*>(targetText.data())};
    gss_name_t target = GSS_C_NO_NAME;
    OM_uint32 major = gss->import_name(&minor, &targetBuffer,
                                       &detail::g_ntHostBasedService, &target);
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_buffer_t inputToken = token != nullptr ? &input : GSS_C_NO_BUFFER;
    if (!GSS_ERROR(major)) {
        major = gss->init_sec_context(
            &minor, m_credentials, &m_context, target,
            m_package.GetMechanism(), GSS_C_MUTUAL_FLAG, 0,
            GSS_C_NO_CHANNEL_BINDINGS, inputToken, nullptr, &output, nullptr,
            nullptr);
        gss->release_name(&ignored, &target);
    }

    if (major == GSS_S_COMPLETE) {
        m_state = StateComplete;
    } else if (major == GSS_S_CONTINUE_NEEDED) {
        m_state = StateContinue;
    } else {
        AbandonReply(&output, reply, kClientFile, StateDenied, major, minor);
    }
    return TakeOutputToken(&output, reply, kClientFile, StateDenied);
}

}  // namespace wsspi
