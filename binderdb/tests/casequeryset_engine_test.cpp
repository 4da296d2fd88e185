// The case's bookkeeping sets on a real engine: the enciphered status flags
// (read back, deciphered by Python's cryptography Blowfish, a failed random
// draw refusing the write), case flags and GUID, replication rows, case
// events removed by class and object, and the document-type tables.
#include "binderengine.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"
#include "binderdb/schemaddl.h"
#include "foundation/lencode.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <unistd.h>

#include <regex>

namespace bindertest {
namespace {

using namespace bndSchema;

// Python's cryptography Blowfish (ECB, the full key) deciphering the whole
// blocks of a Base64 text, a shorter tail kept; the stored form reads each
// block's two words least significant byte first, so each word is reversed.
const char* const kDecipher = R"PY(
import base64, binascii, sys, warnings
warnings.simplefilter("ignore")
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes
key, raw = binascii.unhexlify(sys.argv[1]), base64.b64decode(sys.argv[2])
def words(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
whole = len(raw) // 8 * 8
d = Cipher(Blowfish(key), modes.ECB()).decryptor()
sys.stdout.write((words(d.update(words(raw[:whole])) + d.finalize()) + raw[whole:]).decode("latin-1"))
)PY";

// The script gets the key as hex and the text as Base64, because a program argument cannot carry a
// zero byte. The key is read at each call, so a test that changes the setting deciphers with the
// changed key. Callers must check the result before using it.
std::optional<std::string> OutsideDecipher(const std::string& encStatus) {
    const std::string key = bnd::CaseStatusKey();
    // The full path wins when it can be executed, otherwise the bare name is passed.
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return qvtest::RunToolText(
        {python, "-c", kDecipher, QVFC::BytesToHex(key.data(), static_cast<int32_t>(key.size())).c_str(), encStatus});
}

// The other way: a plain text enciphered over its whole blocks, as Base64.
const char* const kEncipher = R"PY(
import base64, binascii, sys, warnings
warnings.simplefilter("ignore")
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes
key, raw = binascii.unhexlify(sys.argv[1]), sys.argv[2].encode("latin-1")
def words(b):
    return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
whole = len(raw) // 8 * 8
e = Cipher(Blowfish(key), modes.ECB()).encryptor()
sys.stdout.write(base64.b64encode(words(e.update(words(raw[:whole])) + e.finalize()) + raw[whole:]).decode())
)PY";

// Only whole 8-byte blocks are enciphered and the rest is appended as it is: "QRZ!6!CDEFGH" gives
// one enciphered block for "QRZ!6!CD" followed by the plain "EFGH". The text must fit latin-1 and
// hold no zero byte, since it travels as an argument.
std::optional<std::string> OutsideEncipher(const std::string& plain) {
    const std::string key = bnd::CaseStatusKey();
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return qvtest::RunToolText(
        {python, "-c", kEncipher, QVFC::BytesToHex(key.data(), static_cast<int32_t>(key.size())).c_str(), plain});
}

// Stands in for the random source and reports failure without setting its output, so the caller
// has no number to build fillers from.
bool FailingRandom(uint32_t&) { return false; }

// Puts the default source back on every way out of the scope, including the return a failed ASSERT
// makes. Without it the failing source would stay set for the tests that run later in this
// process.
struct RandomGuard {
    ~RandomGuard() { bnd::SetStatusRandomSource(nullptr); }
};

// The length is passed along, so bytes after a zero byte are encoded too.
std::string Base64(const std::string& bytes) {
    return QVFC::BytesToBase64(bytes.data(), static_cast<int32_t>(bytes.size())).c_str();
}

}  // namespace

// One row is carried through the whole test, and each part relies on what the one before stored.
// The steps are the first flags, a rewrite with the same flags, a write that fails, the case flags
// and last the GUID.
TEST_P(BinderEngineTest, CaseStatusFlagsAreEncipheredAndAFailedDrawWritesNothing) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
    int32_t caseId = 0;
    {
        CCaseQuerySet set(&db, true);  // id not read yet: the only row
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.MoveFirst());
        caseId = set.m_nCaseId;
        EXPECT_EQ(set.m_nStatusFlags, 0u);
        set.m_nStatusFlags = 2;
        ASSERT_TRUE(set.UpdateCurrentRecord());
    }
    // With 2 stored, only the secure question answers 1. The answers have three values: 1 for set,
    // 0 for clear and -1 when the row is absent, so a caller that tests for nonzero would take a
    // missing case for a secure one.
    EXPECT_EQ(IsSecureCase(&db, caseId), 1);
    EXPECT_EQ(IsLocalCase(&db, caseId), 0);
    EXPECT_EQ(HasCaseStatusFlag1(&db, caseId), 0);
    // A null database answers 0, not the -1 of a missing row.
    EXPECT_EQ(GetCaseStatusFlag(nullptr, 2), 0);
    EXPECT_EQ(IsSecureCase(&db, caseId + 1), -1);  // no such row

    // Reads the column as the engine's own client prints it, past the query set. The client's line
    // ends are cut off so that two readings compare as bare texts; a query that fails reads as an
    // empty text.
    auto stored = [&] {
        auto out = Client("SELECT \"EncStatus\" FROM \"CaseInfo\";");
        std::string text = out.value_or("");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    };
    const std::string first = stored();
    {
        CCaseQuerySet set(&db, true, caseId);
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.MoveFirst());
        // Nothing was changed, yet the update builds EncStatus anew.
        ASSERT_TRUE(set.UpdateCurrentRecord());  // the same flags
    }
    const std::string second = stored();
    // Blowfish in ECB mode turns equal plain text into equal cipher text under one key, so two
    // different texts for the same flags show that the fillers were drawn again. The later checks
    // that nothing was written rest on this.
    EXPECT_NE(first, second);
    EXPECT_EQ(bnd::DecipherStatusFlags(second), 2u);
    // The first text is used here and the second one above, so both writes are shown to hold 2,
    // one through the outside cipher and one through the program's own reader.
    if (auto plain = OutsideDecipher(first)) {
        // Fillers of capitals around the flags; a tail under 8 stays plain.
        EXPECT_TRUE(std::regex_match(*plain, std::regex("[A-Z]{0,15}!2![A-Z]{0,15}"))) << *plain;
    } else {
        ADD_FAILURE() << "python3 with cryptography is needed to decipher EncStatus";
    }

    // A random source that fails: the write fails and the flags survive.
    {
        // The guard has to exist before the source is swapped.
        RandomGuard guard;
        bnd::SetStatusRandomSource(&FailingRandom);
        CCaseQuerySet set(&db, true, caseId);
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.MoveFirst());
        // An empty text is how the failed draw shows itself; the update below turns it into a
        // refusal.
        EXPECT_EQ(set.GetEncryptedStatusFlags(), "");
        // The change is to a field other than the status flags, and the write is still refused,
        // because an update needs a fresh EncStatus whatever field was changed.
        set.m_nVersion = 99;
        EXPECT_FALSE(set.UpdateCurrentRecord());
        // SetFlags reports by throwing a pointer, where UpdateCurrentRecord returns false. The
        // text starts with the name the caller passed in, so the same failure reads differently
        // for each caller.
        try {
            set.SetFlags(4, "CBinderDB::SetFlag");
            ADD_FAILURE() << "a failed write, no throw";
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetError(), "CBinderDB::SetFlag Unable to write to destination database.");
        }
    }
    // The stored text is still the second one to the last character, so the refused writes left no
    // half-made value behind.
    EXPECT_EQ(stored(), second);
    EXPECT_EQ(IsSecureCase(&db, caseId), 1);

    // Case flags: set, clear, clearing a clear bit writes nothing.
    {
        CCaseQuerySet set(&db, true, caseId);
        // No Open call comes first, as SetFlags finds the row by itself. The set bits are 0x10 and
        // 0x01; the next block clears 0x10 and leaves 0x01.
        set.SetFlags(0x11, "CBinderDB::SetFlag");
    }
    {
        CCaseQuerySet set(&db, true, caseId);
        set.ClearFlags(0x10, "CBinderDB::SetFlag");
    }
    // Taken after the clear that did write, so that the next clear of the same bit is the only
    // thing that could alter it.
    const std::string beforeClear = stored();
    {
        CCaseQuerySet set(&db, true, caseId);
        set.ClearFlags(0x10, "CBinderDB::SetFlag");
        // The mask looks at the two bits used here and ignores others the row may carry. The flags
        // are loaded from the row even though nothing is written.
        EXPECT_EQ(set.m_nFlags & 0x11u, 0x01u);
    }
    // Any update would have drawn new fillers, so an equal text proves that none took place.
    EXPECT_EQ(stored(), beforeClear);  // no write: EncStatus unchanged
    {
        // A missing row is reported as a failure to open, a refused write as a failure to write;
        // callers can tell the two apart by the text.
        CCaseQuerySet missing(&db, true, caseId + 1);
        try {
            missing.SetFlags(1, "Caller");
            ADD_FAILURE() << "no row, no throw";
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetType(), 3);
            EXPECT_EQ(e->GetError(), "Caller Unable to open destination database.");
        }
    }

    // A new GUID, written alone.
    const auto guidBefore = Client("SELECT \"GUID\" FROM \"CaseInfo\";");
    CUpdateCaseGuidQuerySet guid(&db, true, caseId);
    EXPECT_TRUE(guid.DoUpdateGuid());
    EXPECT_NE(Client("SELECT \"GUID\" FROM \"CaseInfo\";"), guidBefore);
    // The GUID changed while EncStatus did not, so this update leaves the rest of the row alone
    // and needs no random draw.
    EXPECT_EQ(stored(), beforeClear);
    CUpdateCaseGuidQuerySet none(&db, true, caseId + 1);
    EXPECT_FALSE(none.DoUpdateGuid());
}

// What an outside Blowfish enciphers reads back: a whole block and a tail.
TEST(CaseStatusText, AnOutsideCipherTextReadsBack) {
    // The three texts put the number in different places. "QRZ!6!CDEFGH" has it inside the
    // enciphered block, "ABCDEFGHIJ!17!" has it in the plain tail "IJ!17!", and the last is two
    // whole blocks with no mark at all, which reads as 0.
    for (auto [plain, flags] : {std::pair<std::string, uint32_t>{"QRZ!6!CDEFGH", 6}, {"ABCDEFGHIJ!17!", 17},
                                {"ABCDEFGHIJKLMNOP", 0}}) {
        const auto enc = OutsideEncipher(plain);
        ASSERT_TRUE(enc.has_value()) << "python3 with cryptography is needed to encipher EncStatus";
        EXPECT_EQ(bnd::DecipherStatusFlags(*enc), flags) << plain;
    }
}

TEST(CaseStatusText, ShortAndBangLessTextsReadAsTheyStand) {
    // Under 8 bytes nothing is deciphered; the number ends at the second "!".
    EXPECT_EQ(bnd::DecipherStatusFlags(Base64("AB!2!C")), 2u);
    // Text without a "!", empty text and text that is not Base64 all read as 0, the same value as
    // a case with no flags. The reader has no separate sign for a damaged value.
    EXPECT_EQ(bnd::DecipherStatusFlags(Base64("ABCDEF")), 0u);
    EXPECT_EQ(bnd::DecipherStatusFlags(""), 0u);
    EXPECT_EQ(bnd::DecipherStatusFlags("@@not base64"), 0u);
}

TEST_P(BinderEngineTest, ReplicationRowsAndCaseEvents) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
    {
        CReplicationTblQuerySet set(&db, true);
        ASSERT_TRUE(set.Open());
        // The rows go in out of order, and {12, 2, 3} comes before {12, 2, 1}, so the sorted
        // reading below cannot pass by insertion order.
        for (auto [key, value, aux] : {std::tuple{12, 5, 3}, {0, 9, 0}, {12, 2, 3}, {12, 2, 1}}) {
            set.m_nReplicateKey = key;
            set.m_nReplicateValueNum = value;
            set.m_nReplicateAuxNum = aux;
            // The apostrophe would end a SQL literal early if it were not escaped or bound.
            set.m_strReplicateValueStr = "it's " + std::to_string(value);
            ASSERT_TRUE(set.AddNewRecord());
        }
    }
    {
        CReplicationTblQuerySet sorted(&db, true);
        ASSERT_TRUE(sorted.Open());
        std::vector<std::tuple<int32_t, int32_t, int32_t>> rows;
        for (bool more = sorted.MoveFirst(); more; more = sorted.MoveNext())
            rows.emplace_back(sorted.m_nReplicateKey, sorted.m_nReplicateValueNum, sorted.m_nReplicateAuxNum);
        // The order is key, then value, then the auxiliary number.
        EXPECT_EQ(rows, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{0, 9, 0}, {12, 2, 1}, {12, 2, 3},
                                                                             {12, 5, 3}}));
    }
    CReplicationTblByTypeQuerySet byType(&db, 12);
    ASSERT_TRUE(byType.Open());
    EXPECT_EQ(byType.GetSize(), 3);
    // Key 12 with value 2 matches two rows that differ only in the auxiliary number. Both carry
    // the same string, so the check on the first row holds whichever comes first.
    CReplicationTblByContentQuerySet byContent(&db, 12, 2);
    ASSERT_TRUE(byContent.Open());
    EXPECT_EQ(byContent.GetSize(), 2);
    ASSERT_TRUE(byContent.MoveFirst());
    EXPECT_EQ(byContent.m_strReplicateValueStr, "it's 2");

    // Case events: written with every number, removed by class and object.
    {
        CCaseEventQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        for (auto [cls, object] : {std::pair{1, 7}, {1, 7}, {1, 8}, {2, 7}}) {
            // The record is reset for each event so that no value is carried over from the one
            // before; the count below relies on this for Flags being 0.
            set.m_data = SCaseEventData();
            set.m_data.EventClass = cls;
            set.m_data.ObjectId = object;
            set.m_data.Text = "O'Hara";
            set.m_data.Color = 255;
            ASSERT_TRUE(set.AddNewRecord());
        }
    }
    EXPECT_EQ(Client("SELECT COUNT(*) FROM \"CaseEvent\" WHERE \"Flags\" = 0 AND \"Color\" = 255 AND \"Text\" = "
                     "'O''Hara';"),
              "4\n");
    CCaseEventQuerySet events(&db);
    EXPECT_TRUE(events.RemoveObjectEvents(1, 7));
    // True means that the removal ran, not that it found a row.
    EXPECT_TRUE(events.RemoveObjectEvents(3, 7));  // none to remove
    CBinderDB closed;
    CCaseEventQuerySet unopened(&closed);
    EXPECT_FALSE(unopened.RemoveObjectEvents(1, 8));
    // The two events of class 1 and object 7 are gone. What stays shares only the class or only
    // the object with them, so both must match for a removal.
    EXPECT_EQ(Client("SELECT \"EventClass\", \"ObjectId\" FROM \"CaseEvent\" ORDER BY \"EventId\";"), "1|8\n2|7\n");
    EXPECT_EQ(Client("PRAGMA integrity_check;").value_or("ok\n").substr(0, 2), "ok");
}

TEST(CaseDocTypes, ConvertByTheTables) {
    struct Row {
        int32_t docType, dataType, navType;
    };
    // Neither result can be worked out from the other: 29 and 30 share data type 21 but have
    // navigation types 6 and 5. Types outside the table give -1 and 0, and that 0 is also the
    // answer for the known types 0 and 25.
    for (const Row& r : {Row{0, 35, 0}, Row{1, 0, 1}, Row{24, 0, 9}, Row{25, 0, 0}, Row{27, 12, 2}, Row{21, 20, 4},
                         Row{28, 19, 3}, Row{8, 16, 8}, Row{23, 22, 7}, Row{30, 21, 5}, Row{29, 21, 6},
                         Row{31, -1, 0}, Row{-1, -1, 0}}) {
        EXPECT_EQ(EDocTypeToBinderDataType(r.docType), r.dataType) << r.docType;
        EXPECT_EQ(EDocTypeToNavReportType(r.docType), r.navType) << r.docType;
    }
    // 77 is a mark that shows the output is left alone when the type is unknown.
    int32_t dataType = 77;
    EXPECT_FALSE(TryEDocTypeToBinderDataType(31, dataType));
    EXPECT_EQ(dataType, 77);
    // One vector goes through all the calls, because each successful call appends to it. The two
    // refused calls add nothing, so the six entries come from the first three calls in call order.
    std::vector<int32_t> docs;
    EXPECT_TRUE(ReportNavTypeToEDocTypes(2, 2, docs));
    EXPECT_TRUE(ReportNavTypeToEDocTypes(10, 42, docs));
    EXPECT_TRUE(ReportNavTypeToEDocTypes(7, 3, docs));
    EXPECT_FALSE(ReportNavTypeToEDocTypes(13, 1, docs));
    EXPECT_FALSE(ReportNavTypeToEDocTypes(6, 1, docs));
    EXPECT_EQ(docs, (std::vector<int32_t>{14, 13, 1, 24, 6, 4}));
}

}  // namespace bindertest

namespace bindertest {

// The status key is a setting whose default is the key existing cases use;
// a setting that is not 24 hex digits falls back to it. (A private registry
// folder: other suites read the same settings at the same time.)
TEST(CaseStatusKey, IsASettingWithTheBuiltInDefault) {
    // Read before the registry folder is switched, to compare with the fallback at the end.
    const std::string builtIn = bnd::CaseStatusKey();
    ASSERT_EQ(builtIn.size(), 12u);
    qvtest::TempDir dir("statuskey-");
    ASSERT_EQ(setenv("QUOVELLA_REGISTRY_DIR", dir.Path().c_str(), 1), 0);
    const auto root = SettingsRootKeyPath();
    if (!root)
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
    // Restores the process-wide state even after a failed ASSERT. It is declared after the
    // temporary folder and so is destroyed first, which means the variable no longer names the
    // folder when that goes.
    struct Unset {
        std::optional<std::string> root;
        ~Unset() {
            unsetenv("QUOVELLA_REGISTRY_DIR");
            SetSettingsRootKeyPath(root);
        }
    } unset{root};
    // Overriding the key name makes the write land where CaseStatusKey reads.
    class Settings : public CDrxSettings {
    public:
        std::string GetKeyName() const override { return bnd::kCaseSettingsKey; }
    } settings;
    ASSERT_TRUE(settings.WriteString(bnd::kStatusKeySetting, "00112233445566778899AABB"));
    // The length is given because the first byte is zero, and a plain C string would end there.
    EXPECT_EQ(bnd::CaseStatusKey(), std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb", 12));
    CBinderDB none;
    // The database is never opened; enciphering needs only the flags, the key and the random
    // source.
    CCaseQuerySet set(&none, false);
    set.m_nStatusFlags = 3;
    const std::string enc = set.GetEncryptedStatusFlags();
    EXPECT_EQ(bnd::DecipherStatusFlags(enc), 3u);
    // The program reading its own text would also pass if it ignored the setting on both sides.
    // The outside cipher uses the key checked above, so it shows that the new key was really
    // applied.
    const auto plain = OutsideDecipher(enc);
    ASSERT_TRUE(plain.has_value()) << "python3 with cryptography is needed to decipher EncStatus";
    EXPECT_TRUE(std::regex_match(*plain, std::regex("[A-Z]{0,15}!3![A-Z]{0,15}"))) << *plain;
    ASSERT_TRUE(settings.WriteString(bnd::kStatusKeySetting, "not hex"));
    EXPECT_EQ(bnd::CaseStatusKey(), builtIn);
}

}  // namespace bindertest
