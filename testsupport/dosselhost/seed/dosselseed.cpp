// What a repository holds before a user arrives, made as an administrator's
// tools would make it, for the tests and benchmarks of the case library's
// host program (which links the library alone and so cannot make it):
//
//   dosselseed pg <host,port> <database> [options]
//     a repository database on the PostgreSQL server (made as the postgres
//     login), and each case's own case database on the same server;
//   dosselseed file <path> [options]
//     the same repository in a SQLite repository file, named <name>.mdf
//     (the file must not exist); no case databases are made;
//   dosselseed package <package> <page file>
//     an exhibit package named "Letter" of the one page, written by the
//     package library's own writer, for a server to serve;
//   dosselseed local <template> <folder> <title> [--annotations N]
//     a local case made from the template case as the case library lays it
//     out (<title>.qvp, <title>.mdf, <title>.dir), holding what each report
//     kind reports on: two transcripts (their .ptx files made by the plain
//     text converter), issues, annotations with their issues
//     (one a quick mark, one an automatic tag's hit), key facts linked to
//     them, characters and a transcript summary; --annotations N (0) adds N
//     more annotations on the first transcript. Prints "case <project>".
//
// Options: --cases N (1), --user NAME (ann), --password TEXT (Tr0ub4dor),
// --name TEXT (the repository's name, "Seeded repository"), --business TEXT
// ("Seed Firm"), --case-prefix TEXT ("Case"), --project-folder DIR (each
// case's project file is written there, naming its server and case
// database; without it the case's location is a bare name),
// --transcripts N (2: rows of each case database, GUID "t-<k>", "Day <k>"),
// --case-databases N (pg: only the first N cases get their case database
// made; every case by default), --store-login yes (pg: the client's stored login of the server, the
// postgres login, written into the user's settings store that
// QUOVELLA_REGISTRY_DIR names, as the administrator's set-up of a client
// machine leaves it: both the repository and its case databases are reached
// with it).
//
// The rows of both forms go through the repository business layer's
// factories over the repository database, as the administrator's tools add
// them (the user's password is stored the way the logon checks it). What was
// made is printed, a line each:
//   repository <id code> <id number> <name>
//   user <id number> <user name>
//   case <id number> <name>|<matter>|<case database>|<location>
// Exit status: 0 made, 1 failed (the reason on stderr), 2 usage.
#include "binderdb/schemaddl.h"
#include "binderdb/sqlsvrpasswordmgmt.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "import/converters/converters.h"
#include "platform/registry/registry.h"
#include "repository/business/builder.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string mode;  // "pg" or "file"
    std::string server;  // pg: "host,port"
    std::string database;  // pg: the repository database; file: the file
    int cases = 1;
    std::string user = "ann";
    std::string password = "Tr0ub4dor";
    std::string name = "Seeded repository";
    std::string business = "Seed Firm";
    std::string casePrefix = "Case";
    std::string projectFolder;
    int transcripts = 2;
    bool storeLogin = false;
    int caseDatabases = -1;  // every case
};

int Usage()
{
    std::fputs("usage: dosselseed pg <host,port> <database> [options]\n"
               "       dosselseed file <path>.mdf [options]\n"
               "       dosselseed package <package> <page file>\n"
               "       dosselseed local <template> <folder> <title> [--annotations N]\n"
               "options: --cases N --user NAME --password TEXT --name TEXT --business TEXT\n"
               "         --case-prefix TEXT --project-folder DIR --transcripts N\n"
               "         --case-databases N --store-login yes\n",
               stderr);
    return 2;
}

bool Fail(const std::string& text)
{
    std::fprintf(stderr, "dosselseed: %s\n", text.c_str());
    return false;
}

std::string Literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string Attribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Numbered(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

// The business layer's builder over a repository database already open (a
// server's or a file's): the one road by which both forms get their rows.
class OpenedBuilder : public NGDB::LFactoryBuilderImpl {
public:
    OpenedBuilder(const QVDB::SConnect& connect, NGRepos::CRepositoryDBPtr db)
        : NGDB::LFactoryBuilderImpl(&connect), m_db(std::move(db))
    {
    }
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char*, bool) override
    {
        GetHandle()->SetDatabase(m_db);
        return InitRepository(std::move(callback));
    }

private:
    NGRepos::CRepositoryDBPtr m_db;
};

// A case's own database on the server: the case schema with its CaseInfo
// row and the transcripts. The first is made whole; the others are copies
// of it (the server copies a template database far faster than the schema
// is made).
class CaseDatabases {
public:
    explicit CaseDatabases(const Options& options) : m_options(options)
    {
        const size_t comma = options.server.find(',');
        m_host = options.server.substr(0, comma);
        m_port = comma == std::string::npos ? "5432" : options.server.substr(comma + 1);
    }
    bool Make(const std::string& catalog)
    {
        CSandorianDB master;
        std::string error;
        if (!master.OpenGeneric(Connection("master").c_str(), &error))
            return Fail("the server's master database did not open: " + error);
        (void)master.RunStatement("DROP DATABASE IF EXISTS \"" + catalog + "\"");
        if (!m_first.empty()) {
            if (!master.RunStatement("CREATE DATABASE \"" + catalog + "\" TEMPLATE \"" + m_first + "\"", &error))
                return Fail("the case database " + catalog + " was not made: " + error);
            return true;
        }
        if (!master.RunStatement("CREATE DATABASE \"" + catalog + "\"", &error))
            return Fail("the case database " + catalog + " was not made: " + error);
        (void)master.Close();
        CSandorianDB db;
        if (!db.OpenGeneric(Connection(catalog).c_str(), &error) || !bndSchema::CreateCaseSchema(db, &error))
            return Fail("the case schema of " + catalog + " was not made: " + error);
        for (int k = 1; k <= m_options.transcripts; ++k) {
            const std::string n = std::to_string(k);
            if (!db.RunStatement("INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"IsRealtime\", "
                                 "\"DocumentType\", \"Name\", \"Comment\", \"Deponent\", \"DepoAttorney\", "
                                 "\"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", \"CaseNumber\") VALUES (" +
                                     n + ", 't-" + n + "', FALSE, 0, 'Day " + n + "', '', 'Witness " + n + "', '', '', '" + n +
                                     "', '', '', '')",
                                 &error))
                return Fail("the transcripts of " + catalog + " were not written: " + error);
        }
        // A template database takes no copy while a connection is open on it.
        (void)db.Close();
        m_first = catalog;
        return true;
    }

private:
    std::string Connection(const std::string& catalog) const
    {
        return "Provider=SQLOLEDB;Data Source=" + m_host + ";Port=" + m_port + ";Initial Catalog=" + catalog +
               ";User Id=postgres";
    }
    const Options& m_options;
    std::string m_host;
    std::string m_port;
    std::string m_first;
};

// A network case's project file: its content folder beside it, its case
// database on the server (not a local one).
bool WriteProjectFile(const std::string& path, const std::string& title, const std::string& caseName,
                      const std::string& matter, const std::string& catalog, const std::string& server)
{
    std::error_code failed;
    const std::string root = std::filesystem::path(path).parent_path().string() + "/" + title + ".dir";
    for (const char* name : {"Exhibits", "OCR", "Results", "Transcripts", "Research", "Pleadings", "Outlines",
                             "users.tbl", "StarAnnotations", "Video"})
        std::filesystem::create_directories(root + "/" + name, failed);
    if (failed)
        return Fail("the content folder " + root + " was not made: " + failed.message());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuovellaProject Name=\"" << Attribute(title)
        << "\"><Version VerNum=\"2\"/><Files Path=\"./" << Attribute(title) << ".dir\"/><Properties CaseName=\""
        << Attribute(caseName) << "\" ClientMatter=\"" << Attribute(matter)
        << "\" Comments=\"\" DateCreated=\"\"/><SecureProperties IsSecure=\"Yes\" RepositoryUID=\"\" CaseUID=\"\"/>"
        << "<DataBase><SqlServer Catalog=\"" << Attribute(catalog) << "\" Local=\"No\" Server=\"" << Attribute(server)
        << "\"/></DataBase></QuovellaProject>\n";
    if (!out.flush())
        return Fail("the project file " + path + " was not written");
    return true;
}

template <class Factory>
Factory* FactoryOf(QVDB::IFactoryBuilder& builder, int id, QVFC::TPtr<QVDB::IFactory>& hold)
{
    hold = builder.GetFactory(id);
    return dynamic_cast<Factory*>(hold.get());
}

// The rows: the repository's name, the business, the user with the
// password, and the cases the user may open (each with its case database on
// a server).
bool Populate(const Options& options, NGRepos::CRepositoryDBPtr db)
{
    if (!db->ExecuteSql("UPDATE \"QVREPOSITORY\" SET \"R_NAME\" = " + Literal(options.name)))
        return Fail("the repository's name was not written");
    QVDB::SConnect record(QVDB::SConnectBase::eDirect);
    QVFC::TPtr<OpenedBuilder> builder = new OpenedBuilder(record, db);
    if (!builder->Init(nullptr, nullptr, false) || !builder->GetRepository())
        return Fail("the repository did not load");

    QVFC::TPtr<QVDB::IFactory> firmHold;
    QVFC::TPtr<QVDB::IFactory> userHold;
    QVFC::TPtr<QVDB::IFactory> caseHold;
    auto* firms = FactoryOf<QVDB::IBusinessFactory>(*builder, QVDB::eBusinessFactory, firmHold);
    auto* users = FactoryOf<QVDB::IUserFactory>(*builder, QVDB::eUserFactory, userHold);
    auto* cases = FactoryOf<QVDB::ICaseFactory>(*builder, QVDB::eCaseFactory, caseHold);
    if (!firms || !users || !cases)
        return Fail("the repository serves no business, user or case factory");

    QVFC::TPtr<QVDB::IEntity> madeFirm = firms->Create();
    QVFC::TPtr<QVDB::IBusiness> firm(dynamic_cast<QVDB::IBusiness*>(madeFirm.get()));
    firm->name = options.business;
    firm->address1 = "1 Court Street";
    firm->suburb = "Centre";
    firm->city = "City";
    firm->postcode = "1000";
    firm->country = "AU";
    firm->type = 'F';
    const QVFC::LIdent firmId = firms->Add(firm, nullptr);
    if (firmId.IsEmpty())
        return Fail("the business was not added");

    QVFC::TPtr<QVDB::IEntity> madeUser = users->Create();
    QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(madeUser.get()));
    user->userName = options.user;
    user->firstName = options.user;
    user->lastName = "Seeded";
    user->password.SetPlainText(options.password.c_str());
    user->state = 'A';
    const QVFC::LIdent userId = users->Add(user, nullptr);
    if (userId.IsEmpty())
        return Fail("the user was not added");

    const QVFC::TPtr<QVDB::IRepository> repository = builder->GetRepository();
    std::printf("repository %s %u %s\n", std::string(repository->uid.ToCode()).c_str(),
                static_cast<unsigned>(repository->uid.AsNumber()), options.name.c_str());
    std::printf("user %u %s\n", static_cast<unsigned>(userId.AsNumber()), options.user.c_str());

    std::unique_ptr<CaseDatabases> databases;
    if (options.mode == "pg")
        databases = std::make_unique<CaseDatabases>(options);
    if (!options.projectFolder.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(options.projectFolder, failed);
    }
    const std::string stem = options.mode == "pg" ? options.database
                                                  : std::filesystem::path(options.database).stem().string();
    for (int n = 1; n <= options.cases; ++n) {
        const std::string number = Numbered(n);
        const std::string caseName = options.casePrefix + " " + number;
        const std::string matter = "M-" + number;
        const std::string catalog = stem + "_case_" + number;
        const std::string title = options.casePrefix + number;
        std::string location = title + ".qvp";
        if (!options.projectFolder.empty()) {
            location = options.projectFolder + "/" + title + ".qvp";
            if (!WriteProjectFile(location, title, caseName, matter, catalog, options.server))
                return false;
        }
        const bool made = options.caseDatabases < 0 || n <= options.caseDatabases;
        if (databases && made && !databases->Make(catalog))
            return false;
        QVFC::TPtr<QVDB::IEntity> madeCase = cases->Create();
        QVFC::TPtr<QVDB::ICase> theCase(dynamic_cast<QVDB::ICase*>(madeCase.get()));
        theCase->beuid = firmId;
        theCase->GetName() = caseName;
        theCase->number = "N-" + number;
        theCase->clientRef = matter;
        theCase->country = "AU";
        theCase->location = location;
        theCase->catalog = catalog;
        const QVFC::LIdent caseId = cases->Add(theCase, nullptr);
        if (caseId.IsEmpty())
            return Fail("the case " + caseName + " was not added");
        if (!user->AddCase(caseId))
            return Fail("the user was not given the case " + caseName);
        std::printf("case %u %s|%s|%s|%s\n", static_cast<unsigned>(caseId.AsNumber()), caseName.c_str(),
                    matter.c_str(), catalog.c_str(), location.c_str());
    }
    (void)builder->Close();
    return true;
}

// The stored login of the server as the client's readers look it up
// (util/db/sqlserverpassword.h), enciphered as they decipher it.
bool StoreLogin(const std::string& server)
{
    namespace reg = platform::registry;
    reg::HKEY opened = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo", reg::KEY_ALL_ACCESS,
                       &opened) != reg::ERROR_SUCCESS)
        return Fail("the stored logins' key was not made");
    const reg::UniqueKey key(opened);
    const qv_password_management_writer::CPasswordManagementWriter writer(0);
    std::string user;
    std::string password;
    if (!writer.Encrypt("postgres", user) || !writer.Encrypt("", password))
        return Fail("the stored login was not enciphered");
    if (reg::SetString(key.get(), CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", server), user) !=
            reg::ERROR_SUCCESS ||
        reg::SetString(key.get(), CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", server),
                       password) != reg::ERROR_SUCCESS)
        return Fail("the stored login of " + server + " was not written");
    return true;
}

bool Seed(const Options& options)
{
    if (options.storeLogin && !StoreLogin(options.server))
        return false;
    NGRepos::CRepositoryDBPtr db = new NGRepos::CRepositoryDB;
    if (options.mode == "pg") {
        std::string database = options.database;
        if (db->EnsureDB("postgres", "", database, options.server) != NGRepos::CRepositoryDB::eCreated)
            return Fail("the repository database " + options.database + " was not made on " + options.server +
                        " (it must not exist)");
        if (database != options.database)
            return Fail("the server made the repository database as " + database);
        if (!db->Open("postgres", "", database, options.server, nullptr))
            return Fail("the repository database " + database + " did not open");
    } else {
        try {
            db->CreateNewRepositoryFile(options.database);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            const std::string reason = e->GetDevString();
            return Fail("the repository file " + options.database + " was not made: " + reason);
        }
    }
    const bool made = Populate(options, db);
    (void)db->Close();
    return made;
}

}  // namespace

// ---- a local case with what the reports report on ----

namespace {

// The transcripts' GUIDs (their files are <GUID>.ptx in the Transcripts
// folder) and the word the search and automatic-tag reports look for.
const char* const kTranscriptGuids[] = {"5eed0001-0000-4000-8000-000000000001",
                                        "5eed0001-0000-4000-8000-000000000002"};

const char* const kResearchGuids[] = {"5eed0003-0000-4000-8000-000000000001",
                                      "5eed0003-0000-4000-8000-000000000002"};

// A transcript point: page << 16 | line << 8 | column. Raw points count
// pages from 0, the display location from 1.
long Point(int page, int line, int column) { return (long(page) << 16) | (long(line) << 8) | column; }
long Raw(int page, int line, int column) { return Point(page - 1, line, column); }

// A plain text of pages numbered by counting (25 lines a page), the word
// "zebracorn" on the given page's third line.
bool WriteTranscript(const std::string& ptx, const std::string& work, int pages, int wordPage)
{
    const std::string text = work + ".txt";
    {
        std::ofstream out(text, std::ios::binary | std::ios::trunc);
        for (int p = 1; p <= pages; ++p)
            for (int n = 1; n <= 25; ++n) {
                if (p == wordPage && n == 3)
                    out << "A.  I saw the zebracorn by the gate.\n";
                else if (n % 2 == 1)
                    out << "Q.  Where were you on the morning of day " << p << ", line " << n << "?\n";
                else
                    out << "A.  At the office, as I said before.\n";
            }
        if (!out.flush())
            return Fail("the transcript text " + text + " was not written");
    }
    STXTextLayout layout;
    layout.nInitialPagesNoLineNums = -1;
    CTextToPvxConverter converter;
    converter.SetLayout(layout);
    converter.SetSourceFile(text);
    converter.SetOutputFile(ptx);
    const bool made = converter.Convert() && converter.GetPageCount() == pages;
    std::remove(text.c_str());
    return made || Fail("the transcript " + ptx + " was not converted");
}

std::string LocalRows(int extraAnnotations)
{
    std::string sql = R"SQL(
INSERT INTO "WIVersion" ("Version", "Minor") VALUES (2, 2);
INSERT INTO "QvUser" VALUES (1, 0, 'Doe', 'Jane', 'jdoe', '', 'u1');
INSERT INTO "AutoTag" ("AutoTagId", "Phrase", "UserId") VALUES (5, 'zebracorn', 1);
INSERT INTO "Transcript" ("TranscriptId", "GUID", "IsRealtime", "DocumentType", "Name", "Comment", "Deponent", "DepoAttorney", "DepoParty", "Volume", "Defendant", "Plaintiff", "CaseNumber") VALUES
  (1, '5eed0001-0000-4000-8000-000000000001', 0, 0, 'Archer Deposition', 'First day', 'Ann Archer', 'Ms Counsel', 'Plaintiff', '1', 'Jones', 'Smith', 'CV-7'),
  (2, '5eed0001-0000-4000-8000-000000000002', 0, 0, 'Baker Deposition', 'Second day', 'Bob Baker', 'Mr Counsel', 'Defendant', '2', 'Jones', 'Smith', 'CV-7');
INSERT INTO "Issue" ("IssueId", "Color", "Name", "SortOrder") VALUES (1, 255, 'Liability', '1'), (2, 65280, 'Damages', '2');
INSERT INTO "Annotation" ("AnnotationId", "UserId", "TranscriptId", "Comments", "Attachment", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "RepresentativeTextCache", "IsQuickMark", "PrimaryIssue", "AutoTagId") VALUES
)SQL";
    struct Row {
        int transcript;
        const char* note;
        long from;
        long to;
        int quick;
        const char* autoTag;
    };
    const Row rows[] = {
        {1, "Archer places the animal at the gate", Raw(1, 3, 0), Raw(1, 3, 36), 0, "NULL"},
        {2, "", Raw(1, 4, 0), Raw(1, 4, 36), 1, "NULL"},
        {1, "", Raw(2, 3, 0), Raw(2, 3, 36), 0, "5"},
    };
    int id = 0;
    std::string values;
    auto add = [&](int transcript, const std::string& note, long from, long to, int quick, const std::string& tag) {
        ++id;
        if (!values.empty())
            values += ",\n";
        values += "  (" + std::to_string(id) + ", 1, " + std::to_string(transcript) + ", " + Literal(note) +
                  ", '', " + std::to_string(from) + ", " + std::to_string(to) + ", 0, 0, 0, " +
                  std::to_string(from + (1L << 16)) + ", '', " + std::to_string(quick) + ", " +
                  (id == 1 ? "1" : "NULL") + ", " + tag + ")";
    };
    for (const Row& r : rows)
        add(r.transcript, r.note, r.from, r.to, r.quick, r.autoTag);
    // The further annotations: one a line over the first transcript's pages.
    for (int n = 0; n < extraAnnotations; ++n) {
        const int page = 1 + (n / 25) % 4;
        const int line = 1 + n % 25;
        add(1, "Note " + std::to_string(n + 1), Raw(page, line, 0), Raw(page, line, 20), 0, "NULL");
    }
    sql += values + ";\n";
    sql += R"SQL(
INSERT INTO "IssueAnnotation" ("IssueId", "AnnotationId") VALUES (1, 1), (2, 1), (2, 3);
INSERT INTO "KeyFact" ("KeyFactId", "Title", "Description", "Date", "IsUndisputed", "UserId") VALUES
  (1, 'Archer at the gate', 'Seen by the gatekeeper', '2024-03-05 09:30:00', 1, 1),
  (2, 'Baker left early', 'Disputed by Archer', '2024-03-06 17:00:00', 0, 1);
INSERT INTO "KeyFactsAnnotation" ("KeyFactId", "AnnotationId") VALUES (1, 1);
INSERT INTO "IssueKeyFacts" ("IssueId", "KeyFactId") VALUES (1, 1);
INSERT INTO "Character" ("CharacterId", "Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell", "Email", "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments", "SortCache", "Active") VALUES
  (1, 0, 'Ann', 'Archer', 'Witness', 'Archer Holdings', '555-0101', '', '555-0199', 'ann@archer.example', '1 Gate Road', 'Centre', 'NSW', '2000', 'AU', 'Saw the zebracorn', 'Archer, Ann', 1),
  (2, 0, 'Bob', 'Baker', 'Defendant', 'Baker Bakes', '555-0202', '', '555-0299', 'bob@baker.example', '2 Oven Lane', 'Centre', 'NSW', '2000', 'AU', 'Left early', 'Baker, Bob', 1);
INSERT INTO "KeyFactsCharacters" ("KeyFactId", "CharacterId") VALUES (1, 1), (2, 2);
INSERT INTO "QuillmarkFlags" ("QuillmarkFlagId", "Name", "FileName", "HelpText") VALUES
  (1, 'Red', 'RedFlag.bmp', 'Negative treatment'), (2, 'Green', 'GreenFlag.bmp', 'Positive treatment');
INSERT INTO "Research" ("ResearchId", "IsHarlscope", "GUID", "Title", "Type", "Author", "Category", "Date", "HasOCR", "Comments", "QuillmarkFlagId", "IsImage", "QuillmarkUpdateDate") VALUES
  (1, 1, '5eed0003-0000-4000-8000-000000000001', 'Gate v Keeper', 'Case Law', 'Court of Appeal', 'Negligence', '2023-11-02 00:00:00', 0, 'Duty at the gate', 1, 1, '2024-04-01 00:00:00'),
  (2, 1, '5eed0003-0000-4000-8000-000000000002', 'Oven v Baker', 'Case Law', 'High Court', 'Contract', '2022-06-15 00:00:00', 0, 'Leaving early', 2, 1, '2024-04-02 00:00:00');
INSERT INTO "TranscriptSummary" ("SummaryId", "TranscriptId", "Subject", "SummaryText", "StartLocation", "EndLocation", "DisplayLocationStart", "DisplayLocationEnd", "UserId") VALUES
  (1, 1, 'Arrival', 'The witness arrived at the gate at half past nine', 65792, 66048, 257, 258, 1);
)SQL";
    return sql;
}

}  // namespace

static int Failed(const std::string& text)
{
    (void)Fail(text);  // the reason is on stderr; the exit status says the rest
    return 1;
}

static int BuildPackage(const std::string& package, const std::string& page);

static int SeedLocalCase(const std::string& templateFile, const std::string& folder, const std::string& title,
                         int annotations)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    const std::string project = folder + "/" + title + ".qvp";
    const std::string mdf = folder + "/" + title + ".mdf";
    const std::string root = folder + "/" + title + ".dir";
    for (const char* name : {"Exhibits", "OCR", "Results", "Transcripts", "Research", "Pleadings", "Outlines",
                             "users.tbl", "StarAnnotations", "Video"})
        fs::create_directories(root + "/" + name, failed);
    if (failed)
        return Failed("the content folder " + root + " was not made: " + failed.message());
    if (!fs::copy_file(templateFile, mdf, failed))
        return Failed("the template case was not copied: " + failed.message());
    {
        std::ofstream out(project, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuovellaProject Name=\"" << Attribute(title)
            << "\"><Version VerNum=\"2\"/><Files Path=\"./" << Attribute(title)
            << ".dir\"/><Properties CaseName=\"Smith v Jones\" ClientMatter=\"CM-7\" Comments=\"\" DateCreated=\"\"/>"
            << "<SecureProperties IsSecure=\"No\" RepositoryUID=\"\" CaseUID=\"\"/><DataBase><SqlServer Catalog=\"./"
            << Attribute(title) << ".mdf\" Local=\"Yes\" Server=\".\\HARLQUOVELLA\"/></DataBase></QuovellaProject>\n";
        if (!out.flush())
            return Failed("the project file " + project + " was not written");
    }
    for (int t = 0; t < 2; ++t) {
        const std::string ptx = root + "/Transcripts/" + kTranscriptGuids[t] + ".ptx";
        if (!WriteTranscript(ptx, folder + "/transcript" + std::to_string(t + 1), 4, t + 1))
            return 1;
    }
    // The research items' packages: one page each, as an image item.
    for (const char* guid : kResearchGuids) {
        const std::string page = folder + "/" + guid + ".txt";
        {
            std::ofstream out(page, std::ios::binary | std::ios::trunc);
            out << "Research " << guid << "\n";
        }
        const int built = BuildPackage(root + "/Research/" + guid + ".pex", page);
        std::remove(page.c_str());
        if (built != 0)
            return built;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(mdf.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return Failed("the case database " + mdf + " did not open");
    }
    char* error = nullptr;
    const std::string sql = "BEGIN;" + LocalRows(annotations) + "COMMIT;";
    const bool written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    const std::string reason = error ? error : "";
    sqlite3_free(error);
    if (sqlite3_close(db) != SQLITE_OK || !written)
        return Failed("the case's rows were not written: " + reason);
    std::printf("case %s\n", project.c_str());
    return 0;
}

static int BuildPackage(const std::string& package, const std::string& page)
{
    const std::vector<std::string> images{page};
    CPexAuxData auxData;
    auxData.Name = "Letter";
    const PexBuildResult built = CPEXFileFactory::ConstructImagePEXFile(package, &images, &auxData, 1, {});
    if (built != kPexBuildOk) {
        std::fprintf(stderr, "dosselseed: the package was not built (%d)\n", int(built));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "package") == 0)
        return BuildPackage(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "local") == 0) {
        int annotations = 0;
        if (argc == 7 && std::strcmp(argv[5], "--annotations") == 0)
            annotations = std::atoi(argv[6]);
        else if (argc != 5)
            return Usage();
        return annotations < 0 ? Usage() : SeedLocalCase(argv[2], argv[3], argv[4], annotations);
    }
    if (argc < 3)
        return Usage();
    Options options;
    options.mode = argv[1];
    int next = 2;
    if (options.mode == "pg") {
        if (argc < 4)
            return Usage();
        options.server = argv[2];
        options.database = argv[3];
        next = 4;
    } else if (options.mode == "file") {
        options.database = argv[2];
        next = 3;
        // The repository file's maker names its file <base>.mdf.
        if (options.database.size() < 5 || options.database.compare(options.database.size() - 4, 4, ".mdf") != 0)
            return Usage();
    } else {
        return Usage();
    }
    for (; next < argc; next += 2) {
        if (next + 1 >= argc)
            return Usage();
        const std::string flag = argv[next];
        const std::string value = argv[next + 1];
        if (flag == "--cases")
            options.cases = std::atoi(value.c_str());
        else if (flag == "--user")
            options.user = value;
        else if (flag == "--password")
            options.password = value;
        else if (flag == "--name")
            options.name = value;
        else if (flag == "--business")
            options.business = value;
        else if (flag == "--case-prefix")
            options.casePrefix = value;
        else if (flag == "--project-folder")
            options.projectFolder = value;
        else if (flag == "--transcripts")
            options.transcripts = std::atoi(value.c_str());
        else if (flag == "--case-databases")
            options.caseDatabases = std::atoi(value.c_str());
        else if (flag == "--store-login" && value == "yes" && options.mode == "pg")
            options.storeLogin = true;
        else
            return Usage();
    }
    if (options.cases < 0 || options.transcripts < 0)
        return Usage();
    return Seed(options) ? 0 : 1;
}
