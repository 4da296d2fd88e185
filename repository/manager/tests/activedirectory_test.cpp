// The directory look-ups without a directory: the settings they bind with,
// and a directory that cannot be reached.
#include "repository/manager/activedirectory.h"

#include "platform/ado/comerror.h"
#include "repository/manager/tests/directorysettings.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dir = platform::directory;
using ActiveDirectory::CActiveDirectory;

namespace {

// A loopback address nothing listens on.
std::string ClosedLoopbackUri() {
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
    return "ldap://127.0.0.1:" + std::to_string(port);
}

const char kSecret[] = "s3cret(pw)*never-logged";

}  // namespace

TEST(ActiveDirectorySettings, ReadFromTheRegistryWithThePasswordDeciphered) {
    adtest::DirectoryRegistry registry;
    registry.Store("ldap://dc1.example.test", "cn=reader,dc=example,dc=test", kSecret, "/etc/quovella/dc-ca.pem");
    const dir::BindSettings settings = CActiveDirectory::LoadBindSettings();
    EXPECT_EQ(settings.uri, "ldap://dc1.example.test");
    EXPECT_EQ(settings.bindDn, "cn=reader,dc=example,dc=test");
    EXPECT_EQ(settings.password, kSecret);
    EXPECT_EQ(settings.caCertFile, "/etc/quovella/dc-ca.pem");
    EXPECT_EQ(settings.mechanism, dir::BindSettings::Mechanism::Automatic);

    // The hive holds no clear password.
    platform::registry::CloseStores();
    std::ifstream in(platform::registry::HiveFilePath(platform::registry::HKEY_CURRENT_USER), std::ios::binary);
    const std::string hive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(hive.empty());
    EXPECT_EQ(hive.find(kSecret), std::string::npos);
}

TEST(ActiveDirectorySettings, NothingStoredGivesLibraryDefaults) {
    adtest::DirectoryRegistry registry;
    const dir::BindSettings settings = CActiveDirectory::LoadBindSettings();
    EXPECT_TRUE(settings.uri.empty());
    EXPECT_TRUE(settings.bindDn.empty());
    EXPECT_TRUE(settings.password.empty());
}

// Off the domain, IsAvailable is false with one error line and the
// look-up raises the COM error; the password goes nowhere near the log.
TEST(ActiveDirectoryUnreachable, IsNotAvailableAndLookUpRaises) {
    adtest::DirectoryRegistry registry;
    registry.Store(ClosedLoopbackUri(), "cn=reader,dc=example,dc=test", kSecret);
    qvtest::LogWatch log(0);
    CActiveDirectory directory;
    EXPECT_FALSE(directory.IsAvailable());
    try {
        directory.FindAccountSid("alice");
        ADD_FAILURE() << "no COM error";
    } catch (const ado::ComError& e) {
        EXPECT_EQ(e.Error(), dir::HRESULT_DS_SERVER_DOWN);
    }
    const std::string text = log.Text();
    EXPECT_EQ(adtest::Occurrences(text, "_com_error caught, HRESULT = " + std::to_string(dir::HRESULT_DS_SERVER_DOWN)),
              1);
    EXPECT_GE(adtest::Occurrences(text, "ADsOpenObject() returned"), 2);
    EXPECT_EQ(text.find(kSecret), std::string::npos);
}

TEST(ActiveDirectoryUnreachable, NoCredentialsMeansNotAvailable) {
    adtest::DirectoryRegistry registry;
    registry.Store(ClosedLoopbackUri(), "", "");
    CActiveDirectory directory;
    EXPECT_FALSE(directory.IsAvailable());
    try {
        directory.GetRootADsPath();
        ADD_FAILURE() << "no COM error";
    } catch (const ado::ComError& e) {
        EXPECT_EQ(e.Error(), dir::SEC_E_NO_CREDENTIALS);
    }
}
