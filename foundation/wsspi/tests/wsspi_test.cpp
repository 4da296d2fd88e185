// The integrated-logon exchange over the NTLM mechanism, both ends in one
// process as the repository's password check runs them. The acceptor checks
// passwords against a user file of the test's own (NTLM_USER_FILE).
#include "base/caughtexception.h"
#include "foundation/wsspi/sspiclient.h"
#include "foundation/wsspi/sspipackage.h"
#include "foundation/wsspi/sspiserver.h"
#include "foundation/wsspi/wsspi.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

// gss-ntlmssp fetches OpenSSL's MD4 for every password hash it makes and never
// frees it: the library's leak, kept out of the leak checker's report. Only
// allocations made inside libcrypto match; the credentials, contexts, names
// and buffers we must release are allocated by the GSS-API libraries
// themselves and stay checked. (Nothing else in this binary uses libcrypto.)
extern "C" __attribute__((visibility("default"))) const char*
__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}

namespace {

using wsspi::SspiClient;
using wsspi::SspiException;
using wsspi::SspiPackage;
using wsspi::SspiServer;

constexpr char kDomain[] = "QUOVELLA";
constexpr char kUser[] = "tester";
constexpr char kPassword[] = "C0rrect-Horse-7";

using ExceptionPtr = CaughtException<SspiException>;

struct TokenFree {
    void operator()(unsigned char* token) const { wsspi::FreeToken(token); }
};
using Token = std::unique_ptr<unsigned char, TokenFree>;

// Runs f and takes ownership of what it throws.
ExceptionPtr Catch(const std::function<void()>& f)
{
    try {
        f();
    } catch (SspiException* caught) {
        return TakeException(caught);
    }
    return nullptr;
}

Token MakeToken(const void* bytes, uint32_t length)
{
    Token token(wsspi::AllocateToken(length));
    std::memcpy(wsspi::GetTokenBytes(token.get()), bytes, length);
    wsspi::SetTokenLength(token.get(), length);
    return token;
}

class SspiHandshakeTest : public ::testing::Test {
protected:
    // One user file for the suite, made before the first use of the
    // mechanism (which reads the variable at each logon).
    static void SetUpTestSuite()
    {
        // Mode 0600: the file holds a password.
        s_userFile = std::make_unique<qvtest::TempFile>("ntlmusers");
        ASSERT_FALSE(s_userFile->Path().empty());
        const std::string line =
            std::string(kDomain) + ":" + kUser + ":" + kPassword + "\n";
        ASSERT_TRUE(s_userFile->Write(line));
        setenv("NTLM_USER_FILE", s_userFile->Path().c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        unsetenv("NTLM_USER_FILE");
        s_userFile.reset();
    }

    struct Outcome {
        uint32_t serverState = wsspi::StateContinue;
        uint32_t clientState = wsspi::StateContinue;
        int rounds = 0;
        ExceptionPtr error;
    };

    // The password check: client Step without a token, then Accept and Step
    // until the server's state leaves "continue".
    static Outcome Handshake(const char* domain, const char* user,
                             const char* password)
    {
        Outcome out;
        out.error = Catch([&] {
            SspiPackage serverPackage("NTLM");
            SspiPackage clientPackage("NTLM");
            SspiServer server(serverPackage);
            server.Init();
            SspiClient client(clientPackage);
            client.Init(domain, user, password);
            Token token(client.Step());
            while (out.rounds++ < 8) {
                Token reply(server.Accept(token.get()));
                out.serverState = server.GetState();
                out.clientState = client.GetState();
                if (out.serverState != wsspi::StateContinue)
                    return;
                token.reset(client.Step(reply.get()));
            }
        });
        return out;
    }

    static std::unique_ptr<qvtest::TempFile> s_userFile;
};

std::unique_ptr<qvtest::TempFile> SspiHandshakeTest::s_userFile;

TEST(SspiExceptionTest, KindTextsAsListedAndLargeKindsStoredAs16)
{
    const char* const texts[] = {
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
    for (uint32_t kind = 0; kind < 14; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(SspiException::KindText(kind), texts[kind]);
    }
    EXPECT_STREQ(SspiException::KindText(16), "ErrorUnknown: unknown error");

    ExceptionPtr e(new SspiException(".\\src\\wsspi", 42, 20, 0x80090305u));
    EXPECT_EQ(e->GetKind(), 16u);
    EXPECT_STREQ(e->GetFile(), ".\\src\\wsspi");
    EXPECT_EQ(e->GetLine(), 42);
    EXPECT_EQ(e->GetStatus(), 0x80090305u);
    EXPECT_EQ(ExceptionPtr(new SspiException("f", 1, 16))->GetKind(), 16u);
}

// The length is little-endian whatever the host; a new block says 0.
TEST(SspiTokenTest, LengthPrefixIsLittleEndian)
{
    Token token(wsspi::AllocateToken(8));
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(wsspi::GetTokenLength(token.get()), 0u);
    wsspi::SetTokenLength(token.get(), 0x04030201u);
    const unsigned char expected[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(token.get(), expected, 4), 0);
    EXPECT_EQ(wsspi::GetTokenLength(token.get()), 0x04030201u);
}

TEST(SspiPackageTest, KnownPackagesDescribeThemselves)
{
    struct Row {
        const char* query;
        const char* name;
        uint32_t maxToken;
        uint16_t rpcId;
    } const rows[] = {
        {"NTLM", "NTLM", 12000, 10},
        {"ntlm", "NTLM", 12000, 10},
        {"Negotiate", "Negotiate", 48000, 9},
        {"Kerberos", "Kerberos", 48000, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        ExceptionPtr error = Catch([&] {
            SspiPackage package(row.query);
            ASSERT_TRUE(package.IsValid());
            const SspiPackage copy(package);
            const wsspi::SspiPackageInfo& info = copy.GetInfo();
            EXPECT_EQ(info.name, row.name);
            EXPECT_EQ(info.maxToken, row.maxToken);
            EXPECT_EQ(info.rpcId, row.rpcId);
            EXPECT_EQ(info.version, 1);
            EXPECT_FALSE(info.comment.empty());
        });
        EXPECT_EQ(error, nullptr) << error->GetText();
    }
}

TEST(SspiPackageTest, UnknownNameThrowsKind3WithStatus)
{
    ExceptionPtr error = Catch([] { SspiPackage package("NoSuchPackage"); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNoPackage));
    EXPECT_EQ(error->GetStatus(), wsspi::kStatusPackageNotFound);
    EXPECT_STREQ(error->GetFile(), ".\\src\\SspiPackage");
}

// A null name gives an invalid package, and every use of one is kind 3.
TEST(SspiPackageTest, InvalidPackageRefusesUse)
{
    const std::function<void(const SspiPackage&)> uses[] = {
        [](const SspiPackage& p) { p.GetInfo(); },
        [](const SspiPackage& p) { SspiPackage copy(p); },
        [](const SspiPackage& p) { SspiServer server(p); },
        [](const SspiPackage& p) { SspiClient client(p, "host/example"); },
    };
    SspiPackage invalid(nullptr);
    EXPECT_FALSE(invalid.IsValid());
    for (const auto& use : uses) {
        ExceptionPtr error = Catch([&] { use(invalid); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNoPackage));
    }
}

// The library is loaded once per process, so these run in a fresh one.
TEST(SspiLoadDeathTest, LibraryProblemsOnFirstLookup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lookupKind = [](const char* library) {
        setenv(wsspi::kLibraryVariable, library, 1);
        ExceptionPtr error = Catch([] { SspiPackage package("NTLM"); });
        std::_Exit(error ? int(error->GetKind()) : 0);
    };
    // No such library: kind 2.
    EXPECT_EXIT(lookupKind("/nonexistent/libgssapi_krb5.so.2"),
                ::testing::ExitedWithCode(2), "");
    // A library without the GSS-API calls: kind 5.
    EXPECT_EXIT(lookupKind("libc.so.6"), ::testing::ExitedWithCode(5), "");
}

// The password check's outcomes: no exception in any of them, and a wrong
// password or user is "denied", not "failed".
TEST_F(SspiHandshakeTest, PasswordCheckOutcomes)
{
    struct Row {
        const char* name;
        const char* domain;
        const char* user;
        const char* password;
        uint32_t serverState;
    } const rows[] = {
        {"right password", kDomain, kUser, kPassword, wsspi::StateComplete},
        {"no domain given", nullptr, kUser, kPassword, wsspi::StateComplete},
        {"wrong password", kDomain, kUser, "C0rrect-Horse-8",
         wsspi::StateDenied},
        {"password of other case", kDomain, kUser, "c0rrect-horse-7",
         wsspi::StateDenied},
        {"unknown user", kDomain, "nobody", kPassword, wsspi::StateDenied},
        {"other domain", "ELSEWHERE", kUser, kPassword, wsspi::StateDenied},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome out = Handshake(row.domain, row.user, row.password);
        ASSERT_EQ(out.error, nullptr)
            << out.error->GetText() << " status " << std::hex
            << out.error->GetStatus() << " minor " << out.error->GetMinorStatus();
        EXPECT_EQ(out.serverState, row.serverState);
        EXPECT_EQ(out.rounds, 2);  // negotiate/challenge, authenticate
        if (row.serverState == wsspi::StateComplete) {
            EXPECT_EQ(out.clientState, wsspi::StateComplete);
        }
    }
}

// An empty password never reaches the mechanism, which could take it as leave
// to use stored credentials.
TEST_F(SspiHandshakeTest, EmptyPasswordIsRefused)
{
    Outcome out = Handshake(kDomain, kUser, "");
    ASSERT_NE(out.error, nullptr);
    EXPECT_EQ(out.error->GetKind(), uint32_t(wsspi::ErrorNoCredentials));
    EXPECT_NE(out.serverState, wsspi::StateComplete);
}

TEST_F(SspiHandshakeTest, CallsOutOfOrder)
{
    SspiPackage package("NTLM");
    SspiServer server(package);
    SspiClient client(package);
    const unsigned char bytes[] = {'x'};
    Token token = MakeToken(bytes, 1);

    ExceptionPtr error = Catch([&] { server.Init(); server.Accept(nullptr); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNullPointer));
    EXPECT_STREQ(error->GetFile(), ".\\src\\SspiServer");
    EXPECT_EQ(server.GetState(), uint32_t(wsspi::StateContinue));

    // Before Init the library would fall back on default credentials.
    SspiServer fresh(package);
    error = Catch([&] { fresh.Accept(token.get()); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNotInitialized));
    error = Catch([&] { client.Step(); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNotInitialized));
    EXPECT_STREQ(error->GetFile(), ".\\src\\SspiClient");

    error = Catch([&] { client.Init(kDomain, nullptr, kPassword); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNullPointer));
}

// Broken tokens are failures (state 3, kind 9), never mistaken for a denied
// logon.
TEST_F(SspiHandshakeTest, BrokenTokensFailTheExchange)
{
    SspiPackage package("NTLM");
    {
        SspiServer server(package);
        server.Init();
        const char garbage[] = "not a negotiate message";
        Token token = MakeToken(garbage, sizeof garbage);
        ExceptionPtr error = Catch([&] { Token(server.Accept(token.get())); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorAuthFailed));
        EXPECT_EQ(server.GetState(), uint32_t(wsspi::StateFailed));
    }
    {
        // An authenticate message with its signature spoilt.
        SspiServer server(package);
        server.Init();
        SspiClient client(package);
        client.Init(kDomain, kUser, kPassword);
        Token negotiate(client.Step());
        Token challenge(server.Accept(negotiate.get()));
        Token authenticate(client.Step(challenge.get()));
        ASSERT_GT(wsspi::GetTokenLength(authenticate.get()), 8u);
        wsspi::GetTokenBytes(authenticate.get())[0] ^= 0xff;
        ExceptionPtr error =
            Catch([&] { Token(server.Accept(authenticate.get())); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorAuthFailed));
        EXPECT_EQ(server.GetState(), uint32_t(wsspi::StateFailed));
    }
    {
        // A block claiming more than the package's largest token is not read.
        SspiServer server(package);
        server.Init();
        Token token(wsspi::AllocateToken(4));
        wsspi::SetTokenLength(token.get(), 0x7fffffff);
        ExceptionPtr error = Catch([&] { Token(server.Accept(token.get())); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorAuthFailed));
        EXPECT_EQ(error->GetStatus(), wsspi::kStatusInvalidToken);
        EXPECT_EQ(server.GetState(), uint32_t(wsspi::StateFailed));

        SspiClient client(package);
        client.Init(kDomain, kUser, kPassword);
        error = Catch([&] { Token(client.Step(token.get())); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorAuthFailed));
        EXPECT_EQ(client.GetState(), uint32_t(wsspi::StateDenied));
    }
}

// Without a user file or winbind there are no default credentials.
TEST_F(SspiHandshakeTest, DefaultCredentialsMayBeAbsent)
{
    SspiPackage package("NTLM");
    SspiClient client(package);
    unsetenv("NTLM_USER_FILE");
    ExceptionPtr error = Catch([&] { client.Init(); });
    setenv("NTLM_USER_FILE", s_userFile->Path().c_str(), 1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorNoCredentials));
}

TEST_F(SspiHandshakeTest, ImpersonationIsNotSupported)
{
    SspiPackage package("NTLM");
    SspiServer server(package);
    ExceptionPtr error = Catch([&] { server.Impersonate(); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorImpersonationFailed));
    EXPECT_EQ(error->GetStatus(), wsspi::kStatusUnsupportedFunction);
    error = Catch([&] { server.RevertToSelf(); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), uint32_t(wsspi::ErrorRevertToSelfFailed));
    EXPECT_EQ(error->GetStatus(), wsspi::kStatusUnsupportedFunction);
}

// Nothing of the exchange writes the password anywhere we can see.
TEST_F(SspiHandshakeTest, PasswordIsNeverPrinted)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Outcome right = Handshake(kDomain, kUser, kPassword);
    Outcome wrong = Handshake(kDomain, kUser, "Wrong-Secret-1");
    Outcome none = Handshake(kDomain, kUser, "");
    const std::string printed = ::testing::internal::GetCapturedStdout() +
                                ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find(kPassword), std::string::npos);
    EXPECT_EQ(printed.find("Wrong-Secret-1"), std::string::npos);
    EXPECT_EQ(right.serverState, uint32_t(wsspi::StateComplete));
    EXPECT_EQ(wrong.serverState, uint32_t(wsspi::StateDenied));
    ASSERT_NE(none.error, nullptr);
}

}  // namespace
