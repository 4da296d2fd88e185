// The directory layer without a server: filter escaping, path and
// credential checks made before anything is sent, and a server that is
// not there.
#include "platform/ldap/directory.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dir = platform::directory;

namespace {

// A loopback port nothing listens on (bound, read, closed again).
int ClosedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

dir::BindSettings SimpleSettings(const std::string& uri) {
    dir::BindSettings settings;
    settings.uri = uri;
    settings.mechanism = dir::BindSettings::Mechanism::Simple;
    settings.bindDn = "cn=reader,dc=example,dc=test";
    settings.password = "secret";
    settings.timeoutSeconds = 5;
    return settings;
}

}  // namespace

// The five characters of RFC 4515 become escapes; the rest (UTF-8 too)
// stays, so a name can never widen or close the filter it goes into.
TEST(DirectoryFilter, EscapesTheFiveSpecialCharacters) {
    const struct {
        const char* name;
        std::string value;
        std::string escaped;
    } rows[] = {
        {"plain", "alice", "alice"},
        {"asterisk", "*", "\\2a"},
        {"parentheses", "ann*(dev)", "ann\\2a\\28dev\\29"},
        {"backslash", "DOMAIN\\user", "DOMAIN\\5cuser"},
        {"nul", std::string("a\0b", 3), "a\\00b"},
        {"injection", "x)(|(sAMAccountName=*", "x\\29\\28|\\28sAMAccountName=\\2a"},
        {"utf8 kept", "j\xc3\xbcrgen", "j\xc3\xbcrgen"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dir::EscapeFilterValue(row.value), row.escaped);
    }
}

TEST(DirectoryResult, MapsLibraryCodes) {
    EXPECT_EQ(dir::FromLdapResult(0), dir::S_OK);
    EXPECT_EQ(dir::FromLdapResult(49), dir::HRESULT_LOGON_FAILURE);     // invalid credentials
    EXPECT_EQ(dir::FromLdapResult(-1), dir::HRESULT_DS_SERVER_DOWN);    // server down
    EXPECT_EQ(dir::FromLdapResult(32), dir::HRESULT_DS_NO_SUCH_OBJECT);
    EXPECT_EQ(dir::FromLdapResult(12345), dir::E_FAIL);
    EXPECT_TRUE(dir::Failed(dir::E_FAIL));
    EXPECT_FALSE(dir::Failed(dir::S_ADS_NOMORE_ROWS));
}

TEST(DirectoryOpen, RefusesPathsOfOtherKinds) {
    for (const char* path : {"", "ldap://rootDSE", "GC://rootDSE", "LDAP:rootDSE", "LDAP:///DC=x"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<dir::DirectoryObject> object;
        EXPECT_EQ(dir::DirectoryObject::Open(path, SimpleSettings("ldap://127.0.0.1:1"), &object),
                  dir::E_ADS_BAD_PATHNAME);
        EXPECT_FALSE(object);
    }
}

// An empty password would be an anonymous bind that reports success; it
// fails before a connection is made (the port here has no server).
TEST(DirectoryOpen, RefusesASimpleBindWithoutPassword) {
    dir::BindSettings settings = SimpleSettings("ldap://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    settings.password.clear();
    std::unique_ptr<dir::DirectoryObject> object;
    std::string why;
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://rootDSE", settings, &object, &why), dir::HRESULT_LOGON_FAILURE);
    EXPECT_FALSE(object);
    EXPECT_NE(why.find("password"), std::string::npos);
}

TEST(DirectoryOpen, AutomaticWithoutTicketOrDnHasNoCredentials) {
    qvtest::ScopedEnv cache("KRB5CCNAME", "FILE:/nonexistent/qv-no-ticket");
    EXPECT_FALSE(dir::HasKerberosTicket());
    dir::BindSettings settings;
    settings.uri = "ldap://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    std::unique_ptr<dir::DirectoryObject> object;
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://rootDSE", settings, &object), dir::SEC_E_NO_CREDENTIALS);
}

TEST(DirectoryOpen, ServerDownIsReportedAsSuch) {
    const std::string uri = "ldap://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    std::unique_ptr<dir::DirectoryObject> object;
    std::string why;
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://rootDSE", SimpleSettings(uri), &object, &why),
              dir::HRESULT_DS_SERVER_DOWN);
    EXPECT_FALSE(why.empty());
    // A host in the path is used in place of the settings' server.
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/rootDSE",
                                         SimpleSettings(""), &object),
              dir::HRESULT_DS_SERVER_DOWN);
}
