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
//     package library's own writer, for a server to serve.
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
#include "platform/registry/registry.h"
#include "repository/business/builder.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandb.h"

#include "base/sdexception.h"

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
        } catch (CSDException* e) {
            const std::string reason = e->GetDevString();
            e->Delete();
            return Fail("the repository file " + options.database + " was not made: " + reason);
        }
    }
    const bool made = Populate(options, db);
    (void)db->Close();
    return made;
}

}  // namespace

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
