// The cover-page information file: its text, the backup and restore of the
// file that was there, and a failed write.
#include "bundle/coverpageinfo.h"

#include "bundle/bundledefaults.h"
#include "bundle/bundlemanager.h"
#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using bundletest::Exists;
using bundletest::ReadText;
using bundletest::WriteText;

// Checks the text that CCoverPageInfoFile::Write gives CoverPageInfo.xml for a bundle and what
// Restore leaves behind. Each test runs in its own temporary directory: SetUp points the bundle
// manager at a data folder there, the helpers prepare a bundle and its publisher, and the test
// then writes, reads the file back and restores. The manager, the data folder, the settings key
// and the working-folder source outlive a single object, so whatever a test changes there has to
// be put back before the next one runs.
class CoverPageInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: with an empty path Data() would be "/data", outside any temporary
        // directory.
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        // m_tmpEnv already names this folder in TMPDIR, but only this line creates it.
        ASSERT_EQ(::mkdir((m_dir.Path() + "/tmp").c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\CoverPageTest"));
        CBundleManager* manager = CBundleManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        manager->SetWorkingFolderPath(Data());
    }
    void TearDown() override
    {
        // May run with no manager left: the folder-source test deletes it and checks that none
        // came back.
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    std::string Data() const { return m_dir.Path() + "/data"; }
    std::string Info() const { return Data() + "/CoverPageInfo.xml"; }
    std::string Backup() const { return Data() + "/CoverPageInfo.bak"; }

    // A bundle with its folder, dated 7 March 2024.
    CPubBundle* Bundle()
    {
        CBundleManager* manager = CBundleManager::GetInstance();
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_FALSE(manager->GetWorkingFolder().empty());
        CPubBundle* bundle = manager->GetCurrentBundle();
        bundle->SetDateTime(COleDateTime(2024, 3, 7, 9, 0, 0));
        return bundle;
    }
    static void SetPublisher(CPubBundle* bundle, const std::string& email, const std::string& scheduling,
                             const std::string& logo)
    {
        // Starts from the bundle's present publisher, so fields not set here, such as address and
        // phone, keep their values. The ampersand in the company name makes the escaping show in
        // the output.
        CPubBundlePublisher publisher = bundle->GetPublisher();
        publisher.strCompanyName = "Smith & Jones";
        publisher.strEmail = email;
        publisher.strSchedulingPage = scheduling;
        publisher.strLogo = logo;
        bundle->SetPublisher(publisher, false);
    }

    // Declared first because the members below build their paths from it. They are also destroyed
    // before it, so the environment scopes end while the directory is still there.
    qvtest::TempDir m_dir{"coverpage-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    qvtest::ScopedEnv m_registryEnv{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
};

// The whole text of a bundle without case data: the five placeholders, the
// company lines empty, no Logo line, CRLF line ends; xmllint reads it.
TEST_F(CoverPageInfoTest, WritesThePlaceholdersForABundleWithoutCaseData)
{
    CPubBundle* bundle = Bundle();
    SetPublisher(bundle, "", "", "");
    CCoverPageInfoFile file;
    ASSERT_TRUE(file.Write(bundle));
    // Comparing the whole text catches a changed order, tab or line end too. Email keeps the bare
    // mailto: prefix even without an address, while EmailText stays empty. The date set in
    // Bundle() comes out with a two-digit day.
    EXPECT_EQ(ReadText(Info()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
              "\t<CompanyInfo>\r\n"
              "\t\t<CaseName>Case name goes here</CaseName>\r\n"
              "\t\t<CaseNumber>Case Number goes here</CaseNumber>\r\n"
              "\t\t<Plaintiff>Plaintiff name goes here</Plaintiff>\r\n"
              "\t\t<Defendent>Defendant name goes here</Defendent>\r\n"
              "\t\t<ClientName>Client name goes here</ClientName>\r\n"
              "\t\t<CompanyName>Smith &amp; Jones</CompanyName>\r\n"
              "\t\t<CompanyAddress></CompanyAddress>\r\n"
              "\t\t<CompanyCity></CompanyCity>\r\n"
              "\t\t<CompanyState></CompanyState>\r\n"
              "\t\t<CompanyZipCode></CompanyZipCode>\r\n"
              "\t\t<PhoneNumber></PhoneNumber>\r\n"
              "\t\t<FaxNumber></FaxNumber>\r\n"
              "\t\t<Email>mailto:</Email>\r\n"
              "\t\t<EmailText></EmailText>\r\n"
              "\t\t<SchedulingPage></SchedulingPage>\r\n"
              "\t\t<Version>5</Version>\r\n"
              "\t\t<Date>March 07, 2024</Date>\r\n"
              "\t</CompanyInfo>\r\n");
    if (qvtest::ToolOrSkip("xmllint")) {
        // Asks only whether the file is well formed; without --valid no DTD is checked.
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", Info()}).has_value());
    }
    // Nothing was there before: Restore leaves the folder as it was.
    file.Restore();
    EXPECT_FALSE(Exists(Info()));
    EXPECT_FALSE(Exists(Backup()));
}

TEST_F(CoverPageInfoTest, CaseDataEmailSchedulingAndLogo)
{
    CPubBundle* bundle = Bundle();
    CCaseDescriptor descriptor;
    // The angle brackets here and the apostrophe in the defendant's name must come out as
    // entities.
    descriptor.strCaseName = "Doe <v> Roe";
    descriptor.strNumber = "CV-1";
    descriptor.strPlaintiff = "Doe";
    descriptor.strDefendant = "Roe's Inc";
    bundle->SetCaseDescriptor(descriptor);
    const std::string folder = CBundleManager::GetInstance()->GetWorkingFolder();

    // The prefix is added only where none occurs anywhere in the value: a plain address gains
    // mailto:, but "x mailto:y" stays as it is, and scheduling pages follow the same pattern with
    // http. The expected columns hold escaped text.
    const struct {
        const char* name;
        const char* email;
        const char* scheduling;
        std::string expectEmail;
        std::string expectScheduling;
    } rows[] = {
        {"plain address", "info@sj.test", "sj.test/book", "mailto:info@sj.test", "http://sj.test/book"},
        {"already mailto", "mailto:info@sj.test", "https://sj.test/book", "mailto:info@sj.test",
         "https://sj.test/book"},
        {"mailto inside", "x mailto:y", "see http://sj.test", "x mailto:y", "see http://sj.test"},
        {"default scheduling page", "", "", "mailto:", "https://default.test/?a=1&amp;b=2"},
    };
    // Stored unescaped. It stays set for all rows, but only the last one, whose scheduling page is
    // empty, falls back to it.
    ASSERT_TRUE(CCoverPageInfoSettings().SetDefaultSchedulingPage("https://default.test/?a=1&b=2"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetPublisher(bundle, row.email, row.scheduling, "logo.gif");
        CCoverPageInfoFile file;
        ASSERT_TRUE(file.Write(bundle));
        const std::string text = ReadText(Info());
        EXPECT_NE(text.find("\t\t<Email>" + row.expectEmail + "</Email>\r\n"), std::string::npos) << text;
        // EmailText carries the address as entered, without the added prefix.
        EXPECT_NE(text.find("\t\t<EmailText>" + CCoverPageInfoFile::XMLEscape(row.email) + "</EmailText>\r\n"),
                  std::string::npos);
        EXPECT_NE(text.find("\t\t<SchedulingPage>" + row.expectScheduling + "</SchedulingPage>\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\t\t<Logo>" + folder + "/logo.gif</Logo>\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("<CaseName>Doe &lt;v&gt; Roe</CaseName>"), std::string::npos);
        EXPECT_NE(text.find("<Defendent>Roe&apos;s Inc</Defendent>"), std::string::npos);
        // Clears the way for the next row, whose Write would otherwise find this row's file as an
        // old one to back up.
        file.Restore();
    }
}

// The file takes its folders from below and from the installed source: it
// never makes the bundle manager. Without a source a bundle that has no
// document path gets no logo folder; with one, the source's answer.
TEST_F(CoverPageInfoTest, FoldersComeFromTheDataFolderAndTheInstalledSource)
{
    // Drops the manager SetUp made; otherwise the check at the end could not show that Write made
    // none.
    CBundleManager::DeleteInstance();
    SetBundleDataFolder(Data());
    CPubBundle loose;
    loose.SetDateTime(COleDateTime(2024, 3, 7, 9, 0, 0));
    SetPublisher(&loose, "", "", "logo.gif");
    {
        CCoverPageInfoFile file;
        ASSERT_TRUE(file.Write(&loose));
        // With no folder known, the logo's bare file name is written, without a leading slash.
        EXPECT_NE(ReadText(Info()).find("\t\t<Logo>logo.gif</Logo>\r\n"), std::string::npos) << ReadText(Info());
        file.Restore();
    }
    CPubBundle* asked = nullptr;
    SetCoverPageWorkingFolderSource([&asked](CPubBundle& bundle) {
        asked = &bundle;
        return std::string("/srv/work");
    });
    {
        CCoverPageInfoFile file;
        ASSERT_TRUE(file.Write(&loose));
        // The source is handed the very bundle being written, not a copy.
        EXPECT_EQ(asked, &loose);
        EXPECT_NE(ReadText(Info()).find("\t\t<Logo>/srv/work/logo.gif</Logo>\r\n"), std::string::npos);
        file.Restore();
    }
    // The lambda refers to the local variable asked, so it must be taken out before the test
    // returns.
    SetCoverPageWorkingFolderSource({});
    EXPECT_FALSE(Exists(Info()));
    EXPECT_EQ(CBundleManager::ExistingInstance(), nullptr);
    SetBundleDataFolder(std::string());
}

// The program's defaults answer the manager's own working folder for its
// open bundle, as the file did when it looked the manager up.
TEST_F(CoverPageInfoTest, InstalledDefaultsAnswerTheManagersWorkingFolder)
{
    class Shell : public IBundleShellFolders {
    public:
        explicit Shell(std::string folder) : m_folder(std::move(folder)) {}
        std::string GetBundleDataFolder() const override { return m_folder; }

    private:
        std::string m_folder;
    };
    // With SetUp's manager gone, the one found below can only come from the install.
    CBundleManager::DeleteInstance();
    // The Shell is a temporary that ends with this statement, so its folder has to be read during
    // the call.
    ASSERT_TRUE(InstallBundleLibraryDefaults(Shell(Data())));
    CBundleManager* manager = CBundleManager::ExistingInstance();
    ASSERT_NE(manager, nullptr);
    CPubBundle* bundle = manager->GetCurrentBundle();
    // A bundle with a document path would not show that the installed source was asked.
    ASSERT_TRUE(bundle->GetDocumentPath().empty());
    CCoverPageInfoFile file;
    ASSERT_TRUE(file.Write(bundle));
    // Read only after Write, so Write had to obtain the folder without the test asking for it
    // first.
    const std::string folder = manager->GetWorkingFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(ReadText(Info()).find("\t\t<Logo>" + folder + "/"), std::string::npos) << ReadText(Info());
    file.Restore();
    RemoveBundleLibraryDefaults();
}

// The file that was there comes back byte for byte; a failed write leaves it
// whole, answers false and leaves no backup.
TEST_F(CoverPageInfoTest, RestoreAndFailedWriteKeepTheOldFile)
{
    // Mixes LF and CRLF so that any line-end conversion on the way to the backup and back would
    // fail the comparison.
    const std::string old = "<?xml version=\"1.0\"?>\n<CompanyInfo>\r\n\t<CaseName>Old</CaseName></CompanyInfo>\n";
    WriteText(Info(), old);
    CPubBundle* bundle = Bundle();
    {
        CCoverPageInfoFile file;
        ASSERT_TRUE(file.Write(bundle));
        EXPECT_NE(ReadText(Info()), old);
        EXPECT_EQ(ReadText(Backup()), old);
        file.Restore();
        EXPECT_EQ(ReadText(Info()), old);
        EXPECT_FALSE(Exists(Backup()));
    }
    {
        // The closing slash limits the prefix match to this folder; without it the sibling
        // "data-home" would match as well.
        const std::string data = Data() + "/";
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            // rfind from position 0 is a starts-with test. Writes inside the data folder fail as
            // if the disk were full; other operations, and writes elsewhere, go through.
            return op == platform::fs::Op::Write && path.rfind(data, 0) == 0 ? ENOSPC : 0;
        });
        CCoverPageInfoFile file;
        EXPECT_FALSE(file.Write(bundle));
    }
    EXPECT_EQ(ReadText(Info()), old);
    EXPECT_FALSE(Exists(Backup()));
    // Counts hidden entries too, so a temporary file under any name would make it two; the one
    // expected is the old information file.
    EXPECT_EQ(std::system(("test $(ls -A '" + Data() + "' | wc -l) -eq 1").c_str()), 0);  // no leftovers
    EXPECT_FALSE(CCoverPageInfoFile().Write(nullptr));
}

}  // namespace
