// Stored remote-access logins and the writers of the stored format, checked
// against an outside Blowfish (Python's cryptography) in both directions.
#include "binderdb/sqlsvrpasswordmgmt.h"

#include "foundation/lencode.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

using qv_password_management_writer::CPasswordManagementWriter;
using qv_password_management_writer::CRASServerPasswordWriter;

namespace {

namespace reg = platform::registry;

class LoginSettingsOfTest : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "StoredLogins"; }
};

// A private registry and settings root for each test.
class StoredLoginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Stored Logins Test"));
    }
    void TearDown() override {
        SetSettingsRootKeyPath(m_oldRoot);
        reg::CloseStores();
    }
    void StoreRas(const std::string& valueName, const std::string& storedText) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\RASLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::SetString(key, valueName, storedText), reg::ERROR_SUCCESS);
    }
    static std::string Stored(const std::string& text) {
        std::string out;
        EXPECT_TRUE(CRASServerPasswordWriter().Encrypt(text, out));
        return out;
    }

    qvtest::TempDir m_dir{"raslogins-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::optional<std::string> m_oldRoot;
};

std::string WithoutLineBreaks(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// Python's cryptography Blowfish, ECB with the full key, over the whole
// blocks (a shorter tail copied). The stored format takes each block as two
// 32-bit words read least significant byte first, the published cipher
// reads them most significant first: each word's bytes are reversed on the
// way in and out. "dec" takes the stored Base64 and prints
// the bytes in hexadecimal, "enc" takes hexadecimal bytes, pads them with
// zeros to whole blocks (as the program that stores logins does) and
// prints Base64.
const char* const kOutsideBlowfish = R"PY(
import base64, binascii, sys, warnings
warnings.simplefilter("ignore")
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes
mode, key, data = sys.argv[1], binascii.unhexlify(sys.argv[2]), sys.argv[3]
cipher = Cipher(Blowfish(key), modes.ECB())
def words(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
if mode == "dec":
    raw = base64.b64decode(data)
    whole = len(raw) // 8 * 8
    d = cipher.decryptor()
    out = words(d.update(words(raw[:whole])) + d.finalize()) + raw[whole:]
    print(binascii.hexlify(out).decode())
else:
    raw = binascii.unhexlify(data)
    raw += b"\0" * ((8 - len(raw) % 8) % 8 or 8)
    e = cipher.encryptor()
    print(base64.b64encode(words(e.update(words(raw)) + e.finalize())).decode())
)PY";

// Debian's interpreter, whose cryptography the install script brings.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::optional<std::string> OutsideBlowfish(const std::string& mode, uint32_t keyMode, const std::string& data) {
    const std::string key = CPasswordManagementBlowfishUser::KeyForMode(keyMode);
    const std::string keyHex = QVFC::BytesToHex(key.data(), static_cast<int32_t>(key.size())).c_str();
    const auto out = qvtest::RunToolText({Python(), "-c", kOutsideBlowfish, mode, keyHex, data});
    if (!out)
        return std::nullopt;
    std::string text = *out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool OutsideBlowfishAvailable() {
    return OutsideBlowfish("enc", 0, "00").has_value();
}

}  // namespace

// Whole blocks are enciphered, a tail under 8 bytes is kept, lines break
// after 76 characters, and every text reads back.
TEST_F(StoredLoginsTest, WriterAndReaderAreInverse) {
    const std::string lengths[] = {"", "hello", "12345678", "exactly sixteen!", std::string(57, 'x'),
                                   std::string(100, 'y') + "\xe9t\xe9"};
    for (uint32_t mode : {0u, 1u}) {
        for (const std::string& text : lengths) {
            SCOPED_TRACE(std::to_string(mode) + ":" + std::to_string(text.size()));
            std::string stored;
            ASSERT_TRUE(CPasswordManagementWriter(mode).Encrypt(text, stored));
            std::string back;
            EXPECT_TRUE(CPasswordManagementReader(mode).DecryptText(stored, back));
            EXPECT_EQ(back, text);
            for (size_t at = 76; at < stored.size(); at += 78)
                EXPECT_EQ(stored.substr(at, 2), "\r\n");
        }
    }
    std::string stored;
    CRASServerPasswordWriter().Encrypt("hello", stored);
    EXPECT_EQ(stored, QVFC::BytesToBase64("hello", 5).c_str());  // no whole block: the bytes as they are
    CRASServerPasswordWriter().Encrypt("exactly sixteen!", stored);
    EXPECT_EQ(QVFC::Base64ToBytes(stored.c_str(), stored.size()).size(), 16u);
    EXPECT_NE(stored, QVFC::BytesToBase64("exactly sixteen!", 16).c_str());
}

// An outside Blowfish with the full 56-byte keys deciphers what the writer
// stores, and what it enciphers the reader reads.
TEST_F(StoredLoginsTest, AnOutsideBlowfishAgrees) {
    if (!OutsideBlowfishAvailable())
        GTEST_SKIP() << "python3 with cryptography missing";
    for (uint32_t mode : {0u, 1u}) {
        for (const std::string text : {"hello", "exactly sixteen!", "a login of twenty-three", "p\xe4ss"}) {
            SCOPED_TRACE(std::to_string(mode) + ":" + text);
            std::string stored;
            ASSERT_TRUE(CPasswordManagementWriter(mode).Encrypt(text, stored));
            const auto hex = OutsideBlowfish("dec", mode, WithoutLineBreaks(stored));
            ASSERT_TRUE(hex);
            EXPECT_EQ(*hex, QVFC::BytesToHex(text.data(), static_cast<int32_t>(text.size())).c_str());

            const std::string textHex = QVFC::BytesToHex(text.data(), static_cast<int32_t>(text.size())).c_str();
            const auto outside = OutsideBlowfish("enc", mode, textHex);
            ASSERT_TRUE(outside);
            std::string back;
            CPasswordManagementReader(mode).DecryptText(*outside, back);
            EXPECT_EQ(back, text);
        }
    }
}

// The user name comes from the store (else the fallback setting); the
// password is always the fallback setting, whatever the store holds.
TEST_F(StoredLoginsTest, RemoteAccessReader) {
    const std::string server = "https://Cases.Example:8443/ras/";
    const std::string valueStem =
        CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s", server);  // normalised, separators as "_"
    EXPECT_EQ(valueStem, "https:__cases.example:8443_ras");
    CRASServerPasswordReader reader;
    EXPECT_EQ(reader.GetUserName(server), "");
    EXPECT_EQ(reader.GetPassword(server), "");

    LoginSettingsOfTest settings;
    ASSERT_TRUE(settings.WriteString("RemoteAccessUser", Stored("fallback user")));
    ASSERT_TRUE(settings.WriteString("RemoteAccessPassword", Stored("fallback pw")));
    EXPECT_EQ(reader.GetUserName(server), "fallback user");
    StoreRas(valueStem + "_User", Stored("stored user"));
    StoreRas(valueStem + "_Password", Stored("stored pw"));
    EXPECT_EQ(reader.GetUserName(server), "stored user");
    EXPECT_EQ(reader.GetPassword(server), "fallback pw");
    // An empty stored value counts as missing.
    StoreRas(valueStem + "_User", "");
    bool usedDefault = false;
    EXPECT_EQ(reader.ReadUser(server, Stored("given"), CRASServerPasswordReader::kKeyFormat, &usedDefault), "given");
    EXPECT_TRUE(usedDefault);
}
