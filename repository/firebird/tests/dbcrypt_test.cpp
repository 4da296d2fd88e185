#include "repository/firebird/dbcrypt.h"

#include "foundation/lencode.h"
#include "foundation/lident.h"
#include "foundation/lpassword.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The built-in password key every deliverable shares; stored secrets depend
// on it, so it is pinned here.
constexpr const char* kBuiltInKeyHex = "5ca317e9620bd48f";

// An independent reader: the padding, the cipher (Blowfish over 32-bit words
// read least significant byte first) and the three text forms, written from
// the description of the stored form. Argument: the key. Each line of input
// is a mode, "e" or "d" and the input in hexadecimal; each line of output the
// result in hexadecimal.
const char* const kReader = R"PY(
import base64, binascii, sys, warnings
warnings.simplefilter("ignore")
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes
key = binascii.unhexlify(sys.argv[1])
ALPHABET = "ABCDEFGHJKMNPQRSTUWXYZ0123456789"
def words(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
def bf(b, enc):
    whole = len(b) // 8 * 8
    c = Cipher(Blowfish(key), modes.ECB())
    op = c.encryptor() if enc else c.decryptor()
    return words(op.update(words(b[:whole])) + op.finalize()) + b[whole:]
def to_code(b):
    bits = "".join(format(x, "08b") for x in b)
    out, whole = "", 0
    for i in range(0, len(bits) - len(bits) % 5, 5):
        out += ALPHABET[int(bits[i:i + 5], 2)]
        whole += 1
        if whole % 4 == 0:
            out += "-"
    if len(bits) % 5:
        out += ALPHABET[int(bits[len(bits) - len(bits) % 5:].ljust(5, "0"), 2)]
    return out
def from_code(t):
    bits = "".join(format(ALPHABET.index(c), "05b") for c in t.upper() if c != "-")
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits) // 8 * 8, 8))
def run(mode, way, data):
    if way == "e":
        n = len(data)
        block = 16 if n < 17 else n
        block = (block + 7) // 8 * 8
        raw = bf(data.ljust(block, b" "), True)
        return {16: raw.hex(), 32: to_code(raw), 64: base64.b64encode(raw).decode()}[mode].encode()
    t = data.decode()
    raw = {16: lambda: binascii.unhexlify(t), 32: lambda: from_code(t), 64: lambda: base64.b64decode(t)}[mode]()
    return bf(raw, False)
for line in sys.stdin:
    mode, way, data = (line.split() + [""])[:3]
    sys.stdout.write(run(int(mode), way, binascii.unhexlify(data)).hex() + "\n")
)PY";

std::string Hex(const std::string& bytes)
{
    return QVFC::BytesToHex(bytes.data(), static_cast<int32_t>(bytes.size()));
}

struct Case {
    int mode;
    std::string input;
};

// The reader's answers, one per case, in order; nullopt when it cannot run.
std::optional<std::vector<std::string>> Reader(const char* way, const std::vector<Case>& cases)
{
    std::string request;
    for (const Case& c : cases)
        request += std::to_string(c.mode) + " " + way + " " + Hex(c.input) + "\n";
    const auto output =
        qvtest::RunToolText({"python3", "-c", kReader, kBuiltInKeyHex}, qvtest::Bytes(request.begin(), request.end()));
    if (!output)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output->substr(start, end - start));
    if (lines.size() != cases.size())
        return std::nullopt;
    return lines;
}

std::string FromHex(const std::string& hex)
{
    const std::vector<uint8_t> bytes = QVFC::HexToBytes(hex.data(), hex.size());
    return std::string(bytes.begin(), bytes.end());
}

const int kModes[] = {eDbTextHex, eDbTextCode, eDbTextBase64};

class DbCrypt : public ::testing::Test {
protected:
    // The key setting is read once per process: the first use must see none.
    qvtest::ScopedEnv m_noKeySetting{"QUOVELLA_PASSWORD_KEY", nullptr};
};

}  // namespace

// Lengths around the block edges, every mode, checked against the reader.
TEST_F(DbCrypt, EnciphersAsTheOutsideReaderDoes)
{
    if (!qvtest::ToolOrSkip("python3"))
        return;
    const std::string texts[] = {"",
                                 "a",
                                 "tR7#qM2x",
                                 std::string(15, 'p'),
                                 std::string(16, 'q'),
                                 std::string(17, 'r'),
                                 std::string(24, 's'),
                                 std::string(25, 't'),
                                 std::string("n\0ul\xe9\xff", 6),
                                 "  blanks  "};
    std::vector<Case> cases;
    for (const std::string& text : texts)
        for (int mode : kModes)
            cases.push_back({mode, text});
    const auto theirs = Reader("e", cases);
    ASSERT_TRUE(theirs.has_value()) << "python3 with cryptography is needed";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("text " + Hex(cases[i].input) + " mode " + std::to_string(cases[i].mode));
        EXPECT_EQ(Hex(db_encrypt(cases[i].input, cases[i].mode)), (*theirs)[i]);
    }
}

// What the reader enciphers, ours deciphers, padding and all.
TEST_F(DbCrypt, DeciphersWhatTheOutsideReaderWrote)
{
    if (!qvtest::ToolOrSkip("python3"))
        return;
    std::vector<Case> cases;
    for (const std::string& text : {std::string("secret"), std::string(20, 'z'), std::string("\x01\x7f\x80", 3)})
        for (int mode : kModes)
            cases.push_back({mode, text});
    const auto stored = Reader("e", cases);
    ASSERT_TRUE(stored.has_value()) << "python3 with cryptography is needed";
    std::vector<Case> back;
    for (size_t i = 0; i < cases.size(); ++i)
        back.push_back({cases[i].mode, FromHex((*stored)[i])});
    const auto plain = Reader("d", back);
    ASSERT_TRUE(plain.has_value());
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& text = cases[i].input;
        SCOPED_TRACE("text " + Hex(text) + " mode " + std::to_string(cases[i].mode));
        const QVFC::LString ours = db_decrypt(back[i].input, back[i].mode);
        EXPECT_EQ(Hex(ours), (*plain)[i]);
        const size_t block = text.size() < 17 ? 16 : (text.size() + 7) / 8 * 8;
        EXPECT_EQ(ours, text + std::string(block - text.size(), ' '));
    }
}

// A stored secret must read the same in every release: one fixed vector.
TEST_F(DbCrypt, FixedVectorOfTheBuiltInKey)
{
    // Computed by the reader above.
    EXPECT_EQ(db_encrypt("tR7#qM2x", eDbTextBase64), "F2A/vb6A8M4fhwNMYr5UtQ==");
    EXPECT_EQ(db_encrypt("tR7#qM2x", eDbTextHex), "17603fbdbe80f0ce1f87034c62be54b5");
    EXPECT_EQ(db_decrypt("F2A/vb6A8M4fhwNMYr5UtQ==", eDbTextBase64), "tR7#qM2x        ");
}

TEST_F(DbCrypt, LengthsOfTheTextForms)
{
    const struct {
        size_t length;
        size_t bytes;
    } rows[] = {{0, 16}, {1, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}, {100, 104}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.length);
        const std::string text(r.length, 'x');
        EXPECT_EQ(db_encrypt(text, eDbTextHex).size(), 2 * r.bytes);
        EXPECT_EQ(db_encrypt(text, eDbTextBase64).size(), (r.bytes + 2) / 3 * 4);
        EXPECT_EQ(QVFC::LIdent::FromCode(db_encrypt(text, eDbTextCode)).GetLength(), static_cast<int32_t>(r.bytes));
    }
    // The edge cases named for the stored form.
    EXPECT_EQ(db_encrypt("", eDbTextHex).size(), 32u);
    EXPECT_EQ(db_encrypt("", eDbTextBase64).size(), 24u);
    EXPECT_EQ(db_encrypt("", eDbTextBase64).substr(22), "==");
}

TEST_F(DbCrypt, RoundTripKeepsPadding)
{
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(db_decrypt(db_encrypt("pw", mode), mode), "pw              ");
        EXPECT_EQ(db_decrypt(db_encrypt(std::string(17, 'k'), mode), mode), std::string(17, 'k') + "       ");
        EXPECT_EQ(db_decrypt(db_encrypt("", mode), mode), std::string(16, ' '));
    }
}

// Unknown modes give nothing either way; mode 16 reading stops at the first
// pair that is not hexadecimal.
TEST_F(DbCrypt, UnknownModesAndBrokenText)
{
    for (int mode : {8, 0, -1, 15, 65}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(db_encrypt("secret", mode), "");
        EXPECT_EQ(db_decrypt(db_encrypt("secret", eDbTextBase64), mode), "");
    }
    const QVFC::LString hex = db_encrypt("secret", eDbTextHex);
    const QVFC::LString firstBlock = db_decrypt(hex.substr(0, 16) + "zz" + hex.substr(18), eDbTextHex);
    EXPECT_EQ(firstBlock, "secret  ");
    // A tail shorter than a block is handed back undeciphered.
    EXPECT_EQ(db_decrypt(hex.substr(0, 16) + "4142", eDbTextHex), "secret  AB");
    EXPECT_EQ(db_decrypt("", eDbTextBase64), "");
    EXPECT_EQ(db_decrypt("!!!!", eDbTextBase64), "");
}

// The in-memory password and the stored form are one: a user's stored
// password reads as the enciphered text of a password object.
TEST_F(DbCrypt, MatchesTheInMemoryPassword)
{
    for (const char* text : {"pw", "a much longer pass phrase"}) {
        SCOPED_TRACE(text);
        QVFC::LPassword password;
        password.SetPlainText(text);
        EXPECT_EQ(db_encrypt(text, eDbTextBase64), password.GetText());
        QVFC::LPassword stored(db_encrypt(text, eDbTextBase64), true);
        EXPECT_EQ(stored.GetPlainText(), text);
    }
}

// Several threads whose first call comes at once key the one cipher once
// and all encipher alike (the test runs in a process of its own under
// CTest, so this is the first use).
TEST_F(DbCrypt, FirstUseFromManyThreads)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<QVFC::LString> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[static_cast<size_t>(i)] = db_encrypt("tR7#qM2x", eDbTextBase64);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QVFC::LString& result : results)
        EXPECT_EQ(result, "F2A/vb6A8M4fhwNMYr5UtQ==");
}
