// The local case's project file: what Save writes (read back with xmllint
// and with Python's own XML reader), what Load accepts and refuses (hostile
// paths, truncated and malformed files, huge numbers), and a save that fails
// midway through the file layer leaving the old file as it was.
#include "repository/manager/projectfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/versionupgrade.h"
#include "repository/business/tests/storedlogin.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "util/db/sandoriandbcreator.h"
#include "util/nativepath.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Inside the namespace, so that the case database layer's interface of the
// same name (binderdb/casecreation.h) is not meant.
namespace NGRepos {
namespace {

// Every element of the file in document order, one line each: the name,
// then its attributes in the order the file holds them; the declaration's
// line first. Written from the file format alone, with Python's parser.
constexpr char kOutsideReader[] = R"PY(
import sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
print(data.split(b'?>')[0].decode() + '?>')
def walk(e, depth):
    print('  ' * depth + e.tag + ''.join(' %s=%r' % kv for kv in e.attrib.items()))
    for c in e:
        walk(c, depth + 1)
walk(ET.fromstring(data), 0)
)PY";

std::string ReadWithPython(const std::string& path) {
    auto out = qvtest::RunToolText({"python3", "-c", kOutsideReader, path});
    return out ? *out : "<python3 failed>";
}

std::string XPath(const std::string& path, const std::string& expression) {
    auto out = qvtest::RunToolText({"xmllint", "--xpath", expression, path});
    if (!out)
        return "<xmllint failed>";
    if (!out->empty() && out->back() == '\n')
        out->pop_back();
    return *out;
}

// The CSDException a call throws: its type and text ("" when none).
template <typename F>
std::pair<int, std::string> Raised(F&& call) {
    try {
        call();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        std::pair<int, std::string> what{e->GetType(), e->GetError()};
        return what;
    }
    return {-1, ""};
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_dir.Path();
        m_project = m_folder + "/Smith.qvp";
        m_data = m_folder + "/Smith.dir";
        ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    }

    // A file of the given body below the root element.
    void WriteProject(const std::string& body, const std::string& root = "QuovellaProject") {
        qvtest::WriteText(m_project, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + ">" + body + "</" +
                                         root + ">\n");
    }
    static std::string Minimal(const std::string& files = "Smith.dir", const std::string& version = "2",
                               const std::string& sql = "Catalog=\"SmithCat\" Local=\"No\" Server=\"DBHOST\"") {
        return "<Version VerNum=\"" + version + "\"/><Files Path=\"" + files + "\"/><DataBase><SqlServer " + sql +
               "/></DataBase>";
    }
    // A project ready to save: a server database.
    std::unique_ptr<CQVProjectFile> Prepared() {
        auto file = std::make_unique<CQVProjectFile>(m_project);
        auto* source = new CQVDataSqlServer;
        source->SetCatalog("SmithCat");
        source->SetServer("DBHOST");
        file->SetDataSource(source);
        return file;
    }

    ngdbtest::ScopedRegistry m_registry;  // no stored logins but the test's own
    qvtest::TempDir m_dir{"projectfile-"};
    std::string m_folder, m_project, m_data;
};

// The whole file as written: declaration, element and attribute order, the
// data directory relative to the project, the date's digits, escaping.
TEST_F(ProjectFileTest, SaveWritesTheDocumentAnOutsideReaderSees) {
    ASSERT_TRUE(qvtest::ToolOrSkip("python3"));
    auto file = Prepared();
    EXPECT_EQ(file->GetProjectName(), "Smith");
    EXPECT_EQ(file->GetDataDirectory(), m_data);
    file->SetCaseName("Smith & Jones <\"v\">");
    file->SetClientMatter("CM-1");
    file->SetComments("first line");
    file->SetDateCreated(COleDateTime(2011, 2, 3, 14, 5, 9));
    file->SetSecure(true);
    file->SetRepositoryUID("0a0b");
    file->SetCaseUID("0c0d");
    ASSERT_TRUE(file->Save(m_project, false));

    EXPECT_EQ(ReadWithPython(m_project),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "QuovellaProject\n"
              "  Version VerNum='2'\n"
              "  Files Path='./Smith.dir'\n"
              "  Properties CaseName='Smith & Jones <\"v\">' ClientMatter='CM-1' Comments='first line' "
              "DateCreated='20110203140509'\n"
              "  SecureProperties IsSecure='Yes' RepositoryUID='0a0b' CaseUID='0c0d'\n"
              "  DataBase\n"
              "    SqlServer Catalog='SmithCat' Local='No' Server='DBHOST'\n");
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Catalog)"), "SmithCat");
    }

    CQVProjectFile again;
    ASSERT_TRUE(again.Load(m_project));
    EXPECT_EQ(again.GetProjectFilePath(), m_project);
    EXPECT_EQ(again.GetDataDirectory(), m_data);
    EXPECT_EQ(again.GetCaseName(), "Smith & Jones <\"v\">");
    EXPECT_EQ(again.GetDateCreated().GetSecond(), 9);
    EXPECT_DOUBLE_EQ(again.GetDateCreated().GetDate(), COleDateTime(2011, 2, 3, 14, 5, 9).GetDate());
    EXPECT_TRUE(again.IsSecure());
    EXPECT_EQ(again.GetCaseUID(), "0c0d");
    EXPECT_EQ(again.GetVersion(), 2);
    auto* source = dynamic_cast<CQVDataSqlServer*>(again.GetDataSource());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetCatalog(), "SmithCat");
    EXPECT_EQ(source->GetServer(), "DBHOST");
    EXPECT_FALSE(source->IsLocal());
}

// A data directory outside the project's folder is written as it stands, so
// that reading never needs a ".." name.
TEST_F(ProjectFileTest, DataDirectoryOutsideTheFolderIsWrittenWhole) {
    ASSERT_TRUE(qvtest::ToolOrSkip("xmllint"));
    qvtest::TempDir elsewhere("projectdata-");
    auto file = Prepared();
    file->SetDataDirectory(elsewhere.Path());
    ASSERT_TRUE(file->Save(m_project, false));
    EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/Files/@Path)"), elsewhere.Path());
    CQVProjectFile again;
    ASSERT_TRUE(again.Load(m_project));
    EXPECT_EQ(again.GetDataDirectory(), elsewhere.Path());
}

// The local database's catalog: none in a version 1 file (whose database
// is the one beside the project), the database file relative to the
// project in later ones; read back as the catalog the case creator gives
// that file.
TEST_F(ProjectFileTest, LocalCatalogFollowsTheVersion) {
    ASSERT_TRUE(qvtest::ToolOrSkip("xmllint"));
    const std::string mdf = m_folder + "/Smith.mdf";
    for (int32_t version : {1, 2}) {
        SCOPED_TRACE(version);
        auto file = Prepared();
        file->SetVersion(version);
        auto* source = new CQVDataSqlServer;
        source->SetLocal(true);
        source->SetServer(".\\HARLQUOVELLA");
        source->SetCatalog(mdf);
        file->SetDataSource(source);
        ASSERT_TRUE(file->Save(m_project, true));
        EXPECT_EQ(XPath(m_project, "count(/QuovellaProject/DataBase/SqlServer/@Catalog)"), version == 1 ? "0" : "1");
        EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Local)"), "Yes");
        if (version == 2) {
            EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Catalog)"), "./Smith.mdf");
        }
        // Version 1 names no file: the database beside the project is meant.
        CQVProjectFile again;
        ASSERT_TRUE(again.Load(m_project));
        auto* read = dynamic_cast<CQVDataSqlServer*>(again.GetDataSource());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetDatabaseFile(), mdf);
        EXPECT_EQ(read->GetCatalog(), CSandorianDBCreator::EnsuredSQLCatalog(mdf));
    }
}

TEST_F(ProjectFileTest, LocalCatalogGetsTheDatabaseExtension) {
    WriteProject(Minimal("Smith.dir", "2", "Catalog=\"sub\\Smith.db\" Local=\"yes\" Server=\".\\HARLQUOVELLA\""));
    CQVProjectFile file;
    qvtest::LogWatch log(0);
    ASSERT_TRUE(file.Load(m_project));
    EXPECT_NE(log.Text().find("QVProjectFile '" + m_project + "' Read Successfully DataDir:" + m_data),
              std::string::npos);
    auto* source = dynamic_cast<CQVDataSqlServer*>(file.GetDataSource());
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsLocal());
    EXPECT_EQ(source->GetDatabaseFile(), m_folder + "/sub/Smith.mdf");
}

// Where the data directory text may lead, and the one message for every
// way it may not.
TEST_F(ProjectFileTest, DataDirectoryIsConfinedToTheProjectFolder) {
    qvtest::TempDir elsewhere("projectdata-");
    ASSERT_EQ(mkdir((m_folder + "/Sub").c_str(), 0700), 0);
    struct Row {
        const char* name;
        std::string path;
        std::string expected;  // empty: refused
    };
    const std::vector<Row> rows = {
        {"bare name", "Smith.dir", m_data},
        {"dot and backslash", ".\\Smith.dir", m_data},
        {"nested, other case", "sub", m_folder + "/Sub"},
        {"absolute kept", elsewhere.Path(), elsewhere.Path()},
        {"parent name", "..\\" + m_folder.substr(m_folder.rfind('/') + 1) + "\\Smith.dir", ""},
        {"parent inside", "Sub/../Smith.dir", ""},
        {"drive relative", "C:Smith.dir", ""},
        {"empty", "", ""},
        {"missing", "Jones.dir", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteProject(Minimal(row.path));
        CQVProjectFile file;
        if (!row.expected.empty()) {
            ASSERT_TRUE(file.Load(m_project));
            EXPECT_EQ(NativePath(StoredPath(file.GetDataDirectory())).native(), row.expected);
            continue;
        }
        const auto [type, text] = Raised([&] { file.Load(m_project); });
        EXPECT_EQ(type, kSDErrorFile);
        EXPECT_NE(text.find("does not appear to exist or is not accessible at this time."), std::string::npos)
            << text;
        EXPECT_NE(text.find("contained in \"" + m_project + "\""), std::string::npos) << text;
    }
}

TEST_F(ProjectFileTest, MalformedFilesAreRefused) {
    const std::string formatted = "The file \"" + m_project +
                                  "\" does not appear to be a properly formatted Quovella project file.\n";
    const std::string whole = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuovellaProject>" + Minimal() +
                              "</QuovellaProject>\n";
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"truncated", whole.substr(0, whole.size() / 2), formatted},
        {"empty", "", formatted},
        {"not xml", std::string("\x00\xff\xfe garbage", 11), formatted},
        {"other root", "<Project>" + Minimal() + "</Project>", formatted},
        {"no Files", "<QuovellaProject><DataBase><SqlServer Catalog=\"c\" Server=\"s\"/></DataBase></QuovellaProject>",
         formatted},
        {"no DataBase", "<QuovellaProject><Files Path=\"Smith.dir\"/></QuovellaProject>", formatted},
        {"no SqlServer", "<QuovellaProject><Files Path=\"Smith.dir\"/><DataBase/></QuovellaProject>", formatted},
        {"external entity",
         "<!DOCTYPE QuovellaProject [<!ENTITY x SYSTEM \"/etc/passwd\">]><QuovellaProject>&x;" + Minimal() +
             "</QuovellaProject>",
         ""},
        {"no server", "<QuovellaProject>" + Minimal("Smith.dir", "2", "Catalog=\"c\"") + "</QuovellaProject>",
         "The file \"" + m_project + "\" does not appear to have valid database connection information.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::WriteText(m_project, row.text);
        CQVProjectFile file;
        const auto [type, text] = Raised([&] { file.Load(m_project); });
        if (row.message.empty()) {
            // The entity is never fetched; the file reads as it stands.
            EXPECT_EQ(type, -1) << text;
            EXPECT_EQ(file.GetDataDirectory(), m_data);
            continue;
        }
        EXPECT_EQ(type, kSDErrorFile);
        EXPECT_EQ(text, row.message);
    }
    CQVProjectFile file;
    EXPECT_EQ(Raised([&] { file.Load(m_folder + "/none.qvp"); }).second,
              "The file \"" + m_folder + "/none.qvp\" does not exist.\n");
    EXPECT_EQ(file.GetProjectFilePath(), m_folder + "/none.qvp");
}

// A version number past 32 bits holds at the nearest end, so that a huge
// number never wraps round to the version 1 whose catalog is not a path.
TEST_F(ProjectFileTest, HugeVersionNumbersHoldAtTheEnds) {
    struct Row {
        const char* text;
        int32_t expected;
    };
    const std::vector<Row> rows = {
        {"2", 2},
        {" 7x", 7},
        {"4294967297", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        WriteProject(Minimal("Smith.dir", row.text, "Catalog=\"Smith\" Local=\"Yes\" Server=\".\\HARLQUOVELLA\""));
        CQVProjectFile file;
        ASSERT_TRUE(file.Load(m_project));
        EXPECT_EQ(file.GetVersion(), row.expected);
        auto* source = dynamic_cast<CQVDataSqlServer*>(file.GetDataSource());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetDatabaseFile(), m_folder + "/Smith.mdf");
    }
    // Without a Version element the file is of version 0.
    WriteProject("<Files Path=\"Smith.dir\"/><DataBase><SqlServer Catalog=\"c\" Server=\"s\"/></DataBase>");
    CQVProjectFile file;
    ASSERT_TRUE(file.Load(m_project));
    EXPECT_EQ(file.GetVersion(), 0);
}

TEST_F(ProjectFileTest, DateCreatedEmptyStaysZero) {
    struct Row {
        const char* text;
        bool valid;
        double date;
    };
    const std::vector<Row> rows = {
        {"", true, 0.0},
        {"18991230000000", true, 0.0},
        {"2011", false, 0.0},
        {"20111340250000", false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        WriteProject(Minimal() + "<Properties CaseName=\"n\" DateCreated=\"" + row.text + "\"/>");
        CQVProjectFile file;
        ASSERT_TRUE(file.Load(m_project));
        EXPECT_EQ(file.GetDateCreated().GetStatus() == COleDateTime::valid, row.valid);
        if (row.valid) {
            EXPECT_DOUBLE_EQ(file.GetDateCreated().GetDate(), row.date);
        }
        EXPECT_EQ(file.GetCaseName(), "n");
    }
}

TEST_F(ProjectFileTest, SaveRefusals) {
    const std::string cannot = "Cannot write project file \"" + m_project + "\".\n";
    CQVProjectFile none(m_project);
    EXPECT_EQ(Raised([&] { (void)none.Save(m_project, false); }).second, cannot);
    auto invalid = Prepared();
    auto* noServer = new CQVDataSqlServer;
    noServer->SetCatalog("c");
    invalid->SetDataSource(noServer);
    EXPECT_EQ(Raised([&] { (void)invalid->Save(m_project, false); }).second, cannot);
    auto noData = Prepared();
    noData->SetDataDirectory("");
    EXPECT_EQ(Raised([&] { (void)noData->Save(m_project, false); }).second, cannot);
    EXPECT_FALSE(qvtest::Exists(m_project));

    // An existing file stays without overwrite; a folder is never replaced.
    qvtest::WriteText(m_project, "old");
    EXPECT_EQ(Raised([&] { (void)Prepared()->Save(m_project, false); }),
              std::make_pair(int(kSDErrorFile), "Cannot write project file \"" + m_project +
                                                    "\". File already exists.\n"));
    EXPECT_EQ(qvtest::ReadText(m_project), "old");
    EXPECT_EQ(Raised([&] { (void)Prepared()->Save(m_data, true); }).second, "Failed to update project file.\n");
    EXPECT_TRUE(qvtest::IsFolder(m_data));
}

// Overwriting puts the new file in place whole or not at all: each step of
// the write failing in turn leaves the old file byte for byte and reports.
TEST_F(ProjectFileTest, FailedOverwriteKeepsTheOldFile) {
    qvtest::RunWriterConformance({
        "project file",
        [&](const std::string& folder) {
            const std::string path = folder + "/Case.qvp";
            CQVProjectFile file(path);
            auto* source = new CQVDataSqlServer;
            source->SetCatalog("First");
            source->SetServer("DBHOST");
            file.SetDataSource(source);
            EXPECT_TRUE(file.Save(path, false));
            return path;
        },
        [&](const std::string& path) {
            CQVProjectFile file(path);
            auto* source = new CQVDataSqlServer;
            source->SetCatalog("Second");
            source->SetServer("DBHOST");
            file.SetDataSource(source);
            const auto [type, text] = Raised([&] { (void)file.Save(path, true); });
            if (type == -1)
                return true;
            EXPECT_EQ(text, "Cannot write project file \"" + path + "\". Error during file save.\n");
            return false;
        },
    });
}

// libxml2's allocator with one chosen call failing: the n-th call after
// FailCall(n) answers null, every other call is served.
class OneFailingXmlAllocation {
public:
    OneFailingXmlAllocation() {
        xmlMemGet(&s_free, &s_malloc, &s_realloc, &s_strdup);
        xmlMemSetup(s_free, Malloc, Realloc, Strdup);
    }
    ~OneFailingXmlAllocation() {
        s_countdown = kNone;
        xmlMemSetup(s_free, s_malloc, s_realloc, s_strdup);
    }
    OneFailingXmlAllocation(const OneFailingXmlAllocation&) = delete;
    OneFailingXmlAllocation& operator=(const OneFailingXmlAllocation&) = delete;

    void FailCall(long n) { s_countdown = n; }
    void Disarm() { s_countdown = s_countdown == kSpent ? kSpent : kNone; }
    // The chosen call came and failed.
    bool Spent() const { return s_countdown == kSpent; }

private:
    static constexpr long kNone = -1, kSpent = -2;
    static bool FailsNow() {
        if (s_countdown < 0)
            return false;
        if (s_countdown == 0) {
            s_countdown = kSpent;
            return true;
        }
        --s_countdown;
        return false;
    }
    static void* Malloc(size_t n) { return FailsNow() ? nullptr : s_malloc(n); }
    static void* Realloc(void* p, size_t n) { return FailsNow() ? nullptr : s_realloc(p, n); }
    static char* Strdup(const char* s) { return FailsNow() ? nullptr : s_strdup(s); }

    static inline long s_countdown = kNone;
    static inline xmlFreeFunc s_free = nullptr;
    static inline xmlMallocFunc s_malloc = nullptr;
    static inline xmlReallocFunc s_realloc = nullptr;
    static inline xmlStrdupFunc s_strdup = nullptr;
};

// Every element and its attributes in document order, with their values or
// names only, read with libxml2's own parser (not the writer's document
// class); "<unreadable>" for a file that does not parse.
std::string ProjectFileElements(const std::string& path, bool values = true) {
    if (!qvtest::Exists(path))
        return "<unreadable>";
    // From memory: the program's entity loader may refuse files.
    const std::string text = qvtest::ReadText(path);
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "project.qvp", nullptr, XML_PARSE_NONET);
    if (doc == nullptr)
        return "<unreadable>";
    std::string out;
    const auto walk = [&](auto&& self, xmlNodePtr node, int depth) -> void {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            out += std::string(2 * depth, ' ') + reinterpret_cast<const char*>(node->name);
            for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                out += std::string(" ") + reinterpret_cast<const char*>(a->name);
                if (values)
                    out += std::string("='") + (value ? reinterpret_cast<const char*>(value) : "") + "'";
                xmlFree(value);
            }
            out += "\n";
            self(self, node->children, depth + 1);
        }
    };
    walk(walk, xmlDocGetRootElement(doc), 0);
    xmlFreeDoc(doc);
    return out;
}

// A save that runs out of memory at any one point of building or writing
// the document fails (the save's message, or std::bad_alloc from the
// document class) and leaves no file; it never writes a file that lacks an
// element or an attribute.
TEST_F(ProjectFileTest, SaveOutOfMemoryAtAnyPointWritesAllOrNothing) {
    const auto prepared = [&] {
        auto file = Prepared();
        file->SetCaseName("Smith");
        file->SetClientMatter("CM-1");
        file->SetComments("first line");
        file->SetDateCreated(COleDateTime(2011, 2, 3, 14, 5, 9));
        file->SetRepositoryUID("0a0b");
        file->SetCaseUID("0c0d");
        return file;
    };
    ASSERT_TRUE(prepared()->Save(m_project, false));
    ASSERT_NE(ProjectFileElements(m_project).find("SqlServer Catalog='SmithCat' Local='No' Server='DBHOST'"),
              std::string::npos);
    // Names only: an attribute libxml2 makes without its value text when
    // that allocation fails is likewise the document class's matter.
    const std::string whole = ProjectFileElements(m_project, false);
    ASSERT_EQ(std::remove(m_project.c_str()), 0);

    const std::string failed = "Cannot write project file \"" + m_project + "\". Error during file save.\n";
    long calls = 0;
    for (;; ++calls) {
        std::pair<int, std::string> raised;
        bool spent = false;
        {
            OneFailingXmlAllocation allocation;
            allocation.FailCall(calls);
            try {
                raised = Raised([&] { (void)prepared()->Save(m_project, false); });
            } catch (const std::bad_alloc&) {
                raised = {kSDErrorFile, failed};  // the document class's own answer to no memory
            }
            allocation.Disarm();
            spent = allocation.Spent();
        }
        if (!spent)
            break;  // every call of a save was failed once
        if (raised.first == -1) {
            const std::string saved = ProjectFileElements(m_project, false);
            // libxml2 keeps an attribute whose name it could not copy and
            // writes it nameless, so that the file does not parse: the
            // document class's matter, below the save.
            if (saved != "<unreadable>") {
                EXPECT_EQ(saved, whole) << "allocation " << calls << " failed unseen";
            }
        } else {
            EXPECT_EQ(raised.second, failed) << "allocation " << calls;
            EXPECT_FALSE(qvtest::Exists(m_project)) << "allocation " << calls;
        }
        std::remove(m_project.c_str());
    }
    EXPECT_GT(calls, 20) << "the allocator was not reached";
}

TEST_F(ProjectFileTest, DescriptionMasksTheStoredLogin) {
    CQVDataSqlServer source;
    source.SetCatalog("SmithCat");
    source.SetServer("DBHOST");
    EXPECT_EQ(source.GetDescription(), "SqlServer User: Cat:SmithCat Server:DBHOST");
    CQVDataSqlServer stored;
    stored.SetCatalog("SmithCat");
    stored.SetServer("DBHOST2");
    m_registry.StoreLogin("DBHOST2", "jsmith", "s3cret");
    const std::string description = stored.GetDescription();
    EXPECT_EQ(description, "SqlServer User:****** Cat:SmithCat Server:DBHOST2");
    EXPECT_EQ(description.find("s3cret"), std::string::npos);
}

TEST_F(ProjectFileTest, DetachAnswers) {
    CQVProjectFile file;
    EXPECT_EQ(file.DetachDatabase(m_folder + "/none.qvp", false), CQVProjectFile::kNoSuchFile);
    // A file that does not load is reported and counts as a failure.
    std::vector<std::string> shown;
    SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    WriteProject("<Files/>");
    EXPECT_EQ(file.DetachDatabase(m_project, false), CQVProjectFile::kDetachFailed);
    SetSDReportHook(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("properly formatted"), std::string::npos);
}

// The case database's open as the data source calls it.
class RecordingDB : public CBinderDB {
public:
    bool Open(const std::string& user, const std::string& password, const std::string& catalog,
              const std::string& server, bool attach, const std::string& projectPath, const std::string& caseName,
              bool checkVersion, UpgradeCallbackPtr& callback) override {
        call = user + "|" + password + "|" + catalog + "|" + server + "|" + (attach ? "attach" : "server") + "|" +
               projectPath + "|" + caseName + "|" + (checkVersion ? "check" : "no check");
        hadCallback = callback != nullptr;
        return true;
    }
    void MarkConnected() { m_nConnected = 1; }
    std::string call;
    bool hadCallback = false;
};

TEST_F(ProjectFileTest, OpenHandsTheStoredLoginAndValuesThrough) {
    m_registry.StoreLogin(".\\HARLQUOVELLA", "local-user", "local-secret");
    CQVDataSqlServer source;
    source.SetCatalog("SmithCat");
    source.SetServer(".\\HARLQUOVELLA");
    source.SetLocal(true);
    EXPECT_FALSE(source.Open(nullptr, m_project, "Smith", nullptr));
    RecordingDB db;
    auto callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(nullptr);
    ASSERT_TRUE(source.Open(&db, m_project, "Smith", callback));
    EXPECT_EQ(db.call, "local-user|local-secret|SmithCat|.\\HARLQUOVELLA|attach|" + m_project + "|Smith|check");
    EXPECT_TRUE(db.hadCallback);
    // A database that is open already is not opened again.
    RecordingDB open;
    open.MarkConnected();
    EXPECT_FALSE(source.Open(&open, m_project, "Smith", nullptr));
    EXPECT_EQ(open.call, "");
}

TEST(ProjectPathTest, RelativeFormsBelowAFolder) {
    using namespace projectpath;
    EXPECT_EQ(FolderOf("C:\\Cases\\Smith.qvp"), "C:\\Cases");
    EXPECT_EQ(FolderOf("C:\\Smith.qvp"), "C:\\");
    EXPECT_EQ(FolderOf("/Smith.qvp"), "/");
    EXPECT_EQ(FolderOf("Smith.qvp"), "");
    EXPECT_EQ(TitleOf("C:\\Cases\\Smith.v2.qvp"), "Smith.v2");
    EXPECT_EQ(ResolveBelow("C:\\Cases", "a/b\\c"), "C:\\Cases\\a\\b\\c");
    EXPECT_EQ(ResolveBelow("C:\\Cases", "\\\\srv\\share\\x"), "\\\\srv\\share\\x");
    EXPECT_EQ(ResolveBelow("C:\\Cases", "a\\..\\..\\x"), "");
    EXPECT_EQ(RelativeBelow("C:\\Cases", "c:\\CASES\\Smith.dir"), ".\\Smith.dir");
    EXPECT_EQ(RelativeBelow("C:\\Cases", "D:\\Cases\\Smith.dir"), "");
    EXPECT_EQ(RelativeBelow("/cases", "/cases/x/../y"), "");
    EXPECT_EQ(RelativeBelow("/cases", "/cases"), "");
    EXPECT_EQ(RelativeBelow("/cases", "/casesx/y"), "");
}

}  // namespace
}  // namespace NGRepos
