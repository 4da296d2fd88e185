// The key-fact XML on a real engine: the whole text of a small case, one
// key fact alone, the stored source links only in a case whose status says
// so, links of a key fact that is gone passed over, the progress sink, and
// the text as xmllint reads it.
#include "binderengine.h"
#include "keyfactfixture.h"

#include "binderdb/casequeryset.h"
#include "binderdb/keyfactxmlstream.h"
#include "binderdb/localbinderdb.h"
#include "util/xmldoc.h"
#include "testsupport/tool.h"


namespace bindertest {
namespace {

class Progress : public uicore::IProgress {
public:
    void Create() override {}
    void Show() override {}
    void Hide() override {}
    void Start(const std::string& caption, int32_t range) override { log += "start " + caption + " " + std::to_string(range) + "\n"; }
    bool Step(int32_t delta) override {
        log += "step " + std::to_string(delta) + "\n";
        return true;
    }
    bool SetPos(int32_t) override { return true; }
    void SetMessage(const std::string& text) override { log += "message " + text + "\n"; }
    void SetDetail(const std::string& text) override { log += "detail " + text + "\n"; }
    std::string log;
};

std::string Xml(CBinderDB& db, uint32_t keyFactId, uicore::IProgress* progress = nullptr) {
    auto stream = std::make_shared<CMemoryByteStream>();
    CKeyFactXmlStream writer(&db);
    EXPECT_TRUE(writer.WriteToStream(stream, progress, keyFactId));
    return stream->Text();
}

void ExpectWellFormed(const std::string& text) {
    if (!qvtest::ToolOrSkip("xmllint"))
        return;
    EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "-"}, qvtest::Bytes(text.begin(), text.end()),
                                    qvtest::ToolStderr::Inherit))
        << text;
}

class XmlCase {
public:
    bool Open(const BinderEngine& engine) {
        if (!ConnectNewCase(db, engine))
            return false;
        c.User(1, "local");
        c.Transcript(1, "Depo");
        c.Issue(1, 255, "Fraud & deceit", "<1>", "a");
        c.Issue(2, 16, "Damages", "2", "b");
        c.Character(1, 0, "Ann", "Lee", "");
        c.Character(2, 1, "", "", "Acme");
        for (int i = 1; i <= 3; ++i)
            c.Annotation(i, "TranscriptId", 1, 0x10000u * i, 0x10000u * i);
        c.Source(9, 0, 1, "Depo", 1, 1);
        return true;
    }
    CBinderDB db;
    KeyFactCase c{db};
};

}  // namespace

TEST_P(BinderEngineTest, KeyFactXmlListsEachKeyFactWithItsLinks) {
    XmlCase x;
    ASSERT_TRUE(x.Open(GetParam()));
    EXPECT_EQ(Xml(x.db, 0), "<GetKeyFactsOK>\n</GetKeyFactsOK>\n");

    CKeyFactInfo first;
    first.Title = "Met \"A\" & B";
    first.SetDescription("at <noon>");
    first.SetUndisputed(true);
    first.Date.SetDateTime(2009, 3, 1, 10, 30, 15);
    first.DateTimeFlags = 1;
    const std::vector<int32_t> issues{2, 1}, sources{2, 1}, characters{2, 1};
    {
        CKeyFactSqlProc insert(&x.db, true);
        ASSERT_TRUE(insert.Insert(first, &issues, &sources, &characters)) << insert.GetError();
    }
    const uint32_t second = x.c.KeyFact("Second");
    const uint32_t third = x.c.KeyFact("Third", {2}, {3}, {1});
    x.c.SourceLink(third, 9);

    const std::string kFirst =
        "<KeyFact ID=\"1\" Title=\"Met &quot;A&quot; &amp; B\" DateTimeFlags=\"1\" Undisputed=\"0\" UserID=\"1\">\n"
        "<Desc>at &lt;noon&gt;</Desc>\n"
        "<StartDateTime Year=\"2009\" Month=\"3\" Day=\"1\" Hour=\"10\" Minute=\"30\" Second=\"15\" />\n"
        "<EndDateTime Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\" />\n"
        "<Issues>\n"
        "<Issue ID=\"1\" Color=\"255\" Number=\"&lt;1&gt;\">Fraud &amp; deceit</Issue>\n"
        "<Issue ID=\"2\" Color=\"16\" Number=\"2\">Damages</Issue>\n"
        "</Issues>\n"
        "<Sources>\n<ID>1</ID>\n<ID>2</ID>\n</Sources>\n"
        "<Characters>\n"
        "<Character ID=\"2\" Type=\"1\">Acme</Character>\n"
        "<Character ID=\"1\" Type=\"0\">Lee, Ann</Character>\n"
        "</Characters>\n"
        "</KeyFact>\n";
    const std::string kNone = "<EndDateTime Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\" />\n";
    const std::string kSecond =
        "<KeyFact ID=\"2\" Title=\"Second\" DateTimeFlags=\"0\" Undisputed=\"1\" UserID=\"1\">\n<Desc></Desc>\n"
        "<StartDateTime Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\" />\n" +
        kNone + "<Issues>\n</Issues>\n<Sources>\n</Sources>\n<Characters>\n</Characters>\n</KeyFact>\n";
    const std::string kThirdHead =
        "<KeyFact ID=\"3\" Title=\"Third\" DateTimeFlags=\"0\" Undisputed=\"1\" UserID=\"1\">\n<Desc></Desc>\n"
        "<StartDateTime Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\" />\n" +
        kNone + "<Issues>\n<Issue ID=\"2\" Color=\"16\" Number=\"2\">Damages</Issue>\n</Issues>\n<Sources>\n<ID>3</ID>\n";
    const std::string kThirdTail =
        "</Sources>\n<Characters>\n<Character ID=\"1\" Type=\"0\">Lee, Ann</Character>\n</Characters>\n</KeyFact>\n";

    Progress progress;
    const std::string all = Xml(x.db, 0, &progress);
    EXPECT_EQ(all, "<GetKeyFactsOK>\n" + kFirst + kSecond + kThirdHead + kThirdTail + "</GetKeyFactsOK>\n");
    EXPECT_EQ(progress.log,
              "start Populating key fact display pane... 3\nmessage Populating key fact display pane...\n"
              "detail Met \"A\" & B\nstep 1\ndetail Second\nstep 1\ndetail Third\nstep 1\n");
    ExpectWellFormed(all);
    EXPECT_EQ(Xml(x.db, second), "<GetKeyFactsOK>\n" + kSecond + "</GetKeyFactsOK>\n");

    // The stored source links count only in a case whose status flags
    // (EncStatus) say so, whatever its Flags column holds.
    {
        CCaseQuerySet set(&x.db, false);
        set.SetFlags(1, "test");
    }
    EXPECT_EQ(Xml(x.db, third), "<GetKeyFactsOK>\n" + kThirdHead + kThirdTail + "</GetKeyFactsOK>\n");
    {
        CCaseQuerySet set(&x.db, false);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        set.m_nStatusFlags |= 1;
        ASSERT_TRUE(set.UpdateCurrentRecord());
    }
    EXPECT_EQ(Xml(x.db, third), "<GetKeyFactsOK>\n" + kThirdHead + "<ID>9</ID>\n" + kThirdTail + "</GetKeyFactsOK>\n");

    // Links of a key fact that is gone (a case without its keys) hold up
    // no later key fact.
    const std::string dropFirst = IsPostgres() ? "SET session_replication_role = replica;\n"
                                                 "DELETE FROM \"KeyFact\" WHERE \"KeyFactId\" = 1;\n"
                                               : "PRAGMA foreign_keys = OFF;\n"
                                                 "DELETE FROM \"KeyFact\" WHERE \"KeyFactId\" = 1;\n";
    ASSERT_TRUE(Client(dropFirst));
    ASSERT_TRUE(Client("SELECT COUNT(*) FROM \"IssueKeyFacts\" WHERE \"KeyFactId\" = 1;").value_or("") == "2\n");
    const std::string rest = Xml(x.db, 0);
    EXPECT_EQ(rest, "<GetKeyFactsOK>\n" + kSecond + kThirdHead + "<ID>9</ID>\n" + kThirdTail + "</GetKeyFactsOK>\n");
    ExpectWellFormed(rest);

    // The case database's own operation: the text loaded into a document.
    XMLDoc doc;
    EXPECT_FALSE(x.db.GetKeyFactsXML(doc, nullptr));
    CLocalBinderDB local({"", true});
    ASSERT_TRUE(local.ConnectString(GetParam().connectionString()));
    EXPECT_TRUE(local.HasStatusFlag1());
    ASSERT_TRUE(local.GetKeyFactsXML(doc, nullptr));
    EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "GetKeyFactsOK");
    EXPECT_EQ(doc.SelectNodes(doc.GetRootElement(), "KeyFact").size(), 2u);
}

}  // namespace bindertest
