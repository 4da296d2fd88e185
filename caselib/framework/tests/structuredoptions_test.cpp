// Launch tools, send-annotation targets, scripting options in the case's
// INI file, server locations and machine-wide values.
#include "caselib/framework/launchoptions.h"
#include "caselib/framework/locationoptions.h"
#include "caselib/framework/scriptingoptions.h"
#include "caselib/framework/sendannotoptions.h"

#include "caselib/framework/tests/casefake.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "platform/fs/faultfs.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace {

using namespace fwtest;

// Keeps each notification as a (kind, detail) pair in order of arrival, so a test can check both
// how many were sent and what they said.
class CountingCallback : public IOptionsControllerCallback {
public:
    void OnOptionsChanged(int32_t kind, int32_t detail) override { calls.emplace_back(kind, detail); }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// Reads in binary so that line ends are compared as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using LaunchOptionsTest = FrameworkTest;

// The default tool exists in memory after Load, but the registry is left untouched until Save. The
// key check between the two calls proves that loading does not write.
TEST_F(LaunchOptionsTest, MissingKeyGivesTheScriptEditorWhichASaveStores)
{
    CountingCallback callback;
    CLaunchOptions launch(&callback);
    launch.Load();
    ASSERT_EQ(launch.Tools.size(), 1u);
    EXPECT_EQ(launch.Tools[0].name, "Harl Quovella Script Editor");
    EXPECT_EQ(launch.Tools[0].path, CaseLibraryModuleFolder() + "qvScriptEditor.exe");
    EXPECT_FALSE(KeyExists("\\Settings\\Launch"));

    ASSERT_TRUE(launch.Save());
    const std::string key = "\\Settings\\Launch\\Harl Quovella Script Editor";
    // Six values match the six members a LaunchTool is built from in the tests below; a new stored
    // member changes this count.
    EXPECT_EQ(ValueCount(key), 6);
    EXPECT_EQ(StoredString(key, "Name"), "Harl Quovella Script Editor");
    EXPECT_EQ(StoredString(key, "Case"), "");
    EXPECT_EQ(StoredDword(key, "Accelerator"), 0u);
    EXPECT_EQ(StoredDword(key, "Ctrl"), 0u);
    ASSERT_EQ(callback.calls.size(), 1u);
    // Save without arguments notifies, once, and launch tools report kind 9 with detail 0.
    EXPECT_EQ(callback.calls[0], std::make_pair(9, 0));
}

TEST_F(LaunchOptionsTest, SaveRewritesTheWholeListAndSameNamesShareASubkey)
{
    CLaunchOptions launch;
    // The two Beta entries compete for one subkey. They are written in list order, so the later
    // one stays: Path ends as /opt/b2, and three tools leave two subkeys.
    launch.Tools = {{"Alpha", "/opt/a", "", 65, true, false},
                    {"Beta", "/opt/b", "X", 0, false, true},
                    {"Beta", "/opt/b2", "Y", 66, false, false}};
    ASSERT_TRUE(launch.SaveAndNotify(false));
    EXPECT_EQ(SubkeyNames("\\Settings\\Launch"), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(StoredString("\\Settings\\Launch\\Beta", "Path"), "/opt/b2");
    EXPECT_EQ(StoredDword("\\Settings\\Launch\\Alpha", "Accelerator"), 65u);

    launch.Tools.erase(launch.Tools.begin());
    ASSERT_TRUE(launch.SaveAndNotify(false));
    // Alpha was dropped from the list in memory, and its subkey goes with it: a save replaces the
    // stored list and does not merge into it.
    EXPECT_EQ(SubkeyNames("\\Settings\\Launch"), std::vector<std::string>{"Beta"});

    CLaunchOptions loaded;
    loaded.Load();
    ASSERT_EQ(loaded.Tools.size(), 1u);
    // The whole tool is compared, so no value of the first Beta, such as its "X" or its last flag,
    // may survive beside those of the second.
    EXPECT_EQ(loaded.Tools[0], (CLaunchOptions::LaunchTool{"Beta", "/opt/b2", "Y", 66, false, false}));
}

// A key that is present but empty means the user has no tools. Only a missing key brings the
// default editor, so a list that was emptied on purpose stays empty.
TEST_F(LaunchOptionsTest, EmptyLaunchKeyLoadsAnEmptyList)
{
    MakeKey("\\Settings\\Launch");
    CLaunchOptions launch;
    launch.Load();
    EXPECT_TRUE(launch.Tools.empty());
}

TEST_F(LaunchOptionsTest, ToolNameWithABackslashStaysOneToolAcrossSaveAndLoad)
{
    CLaunchOptions launch;
    launch.Tools = {{"Tools\\Editor", "/opt/e", "", 0, false, false}};
    ASSERT_TRUE(launch.SaveAndNotify(false));
    // A backslash separates key levels in the registry, so it is stored as a slash in the subkey
    // name. Otherwise "Tools\Editor" would become a key Editor below a key Tools. The name with
    // its backslash still comes back on loading.
    EXPECT_EQ(SubkeyNames("\\Settings\\Launch"), std::vector<std::string>{"Tools/Editor"});
    CLaunchOptions loaded;
    loaded.Load();
    ASSERT_EQ(loaded.Tools.size(), 1u);
    EXPECT_EQ(loaded.Tools[0].name, "Tools\\Editor");
    EXPECT_EQ(loaded.Tools[0].path, "/opt/e");
}

TEST_F(LaunchOptionsTest, FailedSaveKeepsTheStoredListAndDoesNotNotify)
{
    CountingCallback callback;
    CLaunchOptions launch(&callback);
    launch.Tools = {{"Alpha", "/opt/a", "", 0, false, false}};
    // This save lays down the list that must survive. It passes false for the notification, so the
    // callback is still empty when the failing save starts.
    ASSERT_TRUE(launch.SaveAndNotify(false));
    launch.Tools = {{"Gamma", "/opt/g", "", 0, false, false}};
    // The failure is armed for the next save alone; -1 switches it off again so that the checks
    // and later tests work on a normal store.
    reg::testing::FailWriteStatementAfter(3);
    EXPECT_FALSE(launch.SaveAndNotify(true));
    reg::testing::FailWriteStatementAfter(-1);
    // The failing save asked for a notification, so an empty list shows that one is sent only
    // after the write has succeeded.
    EXPECT_TRUE(callback.calls.empty());
    // Alpha is still there and Gamma is not: the save takes effect as a whole or not at all, even
    // though it replaces the list.
    EXPECT_EQ(SubkeyNames("\\Settings\\Launch"), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(StoredString("\\Settings\\Launch\\Alpha", "Path"), "/opt/a");
}

// The script prints each argument in brackets on a line of its own. One line in the output means
// one argument, and the unchanged semicolon and $(id) show that no shell has read the text.
TEST_F(LaunchOptionsTest, LaunchPassesTheCaseTextAsOneArgumentWithoutAShell)
{
    const std::string out = m_dir.Path() + "/args.txt";
    const std::string script = m_dir.Path() + "/tool.sh";
    {
        // The inner block closes the stream before the script is started. Until then its text may
        // still sit in the buffer, and the system can refuse to run a file that is open for
        // writing.
        std::ofstream s(script);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << out << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    CLaunchOptions launch;
    launch.Tools = {{"Echo", script, "Smith; rm -rf / $(id)", 0, false, false}};

    pid_t pid = 0;
    ASSERT_TRUE(launch.Launch("Echo", &pid));
    int status = 0;
    // The child writes args.txt, so it must have ended before the file is read. Waiting also
    // collects the process, which would otherwise remain as a zombie.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(out), "[Smith; rm -rf / $(id)]\n");

    int error = 0;
    EXPECT_FALSE(launch.Launch("Not listed", nullptr, &error));
    // A name that is not in the list is answered with ENOENT. A listed tool whose program is
    // missing also fails, but there the test asks only for some nonzero code.
    EXPECT_EQ(error, ENOENT);
    launch.Tools[0].path = m_dir.Path() + "/missing-tool";
    EXPECT_FALSE(launch.Launch("Echo", nullptr, &error));
    EXPECT_NE(error, 0);
}

using SendAnnotOptionsTest = FrameworkTest;

TEST_F(SendAnnotOptionsTest, EmptyRegistryEnablesEveryTargetButRealtimeChat)
{
    CSendAnnotOptions send;
    send.LoadAll();
    // The comparison works both ways: RealtimeChat has to be off and the other sections on. The
    // key name is printed to tell which section failed.
    for (CSendAnnotOptions::CSection* section : send.Sections())
        EXPECT_EQ(section->Enabled(), section != &send.RealtimeChat) << section->GetKeyName();
    EXPECT_EQ(send.Sections().size(), 13u);
    EXPECT_EQ(send.JFS.Texts[0].text, "C:\\Notes\\mw.exe");
    EXPECT_EQ(send.Sanction.Texts[0].text, "QV");
    EXPECT_FALSE(send.Sanction.Get("TextClipStudio"));
    EXPECT_FALSE(send.CaseMap.m_strHostProgram.empty());
}

TEST_F(SendAnnotOptionsTest, SectionsReadTheirFixedDefaultsNotTheCurrentValues)
{
    // This one stored value sits beside a change made only in memory further down, so the test can
    // tell stored, default and current values apart.
    PutDword("\\Settings\\AnnotSend\\Synthetix", "Enabled", 0);
    CSendAnnotOptions send;
    // Word is switched off in memory but has nothing stored. LoadAll switches it on again, so the
    // fallback is the fixed default and not the value the object held before.
    send.Word.Set("Enabled", false);
    send.LoadAll();
    EXPECT_FALSE(send.SynWin.Enabled());
    EXPECT_TRUE(send.Word.Enabled());

    send.Sanction.Set("Prefix", true);
    send.Sanction.Texts[0].text = "AB";
    ASSERT_TRUE(send.SaveAll());
    EXPECT_EQ(StoredDword("\\Settings\\AnnotSend\\Sanction", "Prefix"), 1u);
    EXPECT_EQ(StoredString("\\Settings\\AnnotSend\\Sanction", "PrefixID"), "AB");
    // Neither this value nor the CaseMap one below was set by the test: SaveAll writes out the
    // defaults too, so later loads find them stored.
    EXPECT_EQ(StoredDword("\\Settings\\AnnotSend\\RealtimeChat", "Enabled"), 0u);
    EXPECT_EQ(StoredDword("\\Settings\\AnnotSend\\CaseMap", "EnableDialogs"), 1u);
}

// The fixture prepares a case but leaves it closed. A test that needs an open case calls OpenCase,
// so both states can be tested with the same setup.
class ScriptingOptionsTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_project = m_dir.Path() + "/Smith.mdf";
        // The case's directory has to exist beforehand, as the INI file is expected inside it.
        ASSERT_EQ(mkdir((m_dir.Path() + "/Smith.dir").c_str(), 0700), 0);
        m_db = std::make_unique<OpenCaseDB>(m_project, "{GUID-1}");
        // The manager gets a plain pointer to the database object. m_manager is declared after
        // m_db, so the fixture lets go of the manager first.
        m_manager = std::make_shared<FakeDBManager>(m_db.get());
    }
    // Registering the manager is what makes the options see an open case; they look for it through
    // the object registry they were given.
    void OpenCase() { ASSERT_TRUE(GetObjectRegistry()->Register(m_manager, false)); }

    std::string m_project;
    std::unique_ptr<OpenCaseDB> m_db;
    std::shared_ptr<FakeDBManager> m_manager;
};

TEST_F(ScriptingOptionsTest, WithNoCaseOpenLoadAndSaveRefuseAndSaySo)
{
    CountingCallback callback;
    CScriptingOptions scripting(GetObjectRegistry(), &callback);
    // The watch starts before the two calls, since it has to be in place when their messages are
    // logged.
    qvtest::LogWatch log(0);
    EXPECT_FALSE(scripting.Load());
    EXPECT_FALSE(scripting.SaveAndNotify(true));
    EXPECT_TRUE(scripting.ExhibitLinks.empty());
    EXPECT_TRUE(callback.calls.empty());
    // Without a case there is no case id to build the key name from, so a Default name is used.
    // With the case open it contains the id, as in the next test.
    EXPECT_EQ(scripting.GetKeyName(), "\\ScriptingOptions\\Default");
    EXPECT_NE(log.Text().find("Scripting Options load attempt while case was not open."), std::string::npos);
    EXPECT_NE(log.Text().find("Scripting Options save attempt while case was not open."), std::string::npos);
}

TEST_F(ScriptingOptionsTest, ListsLiveInTheCaseIniFile)
{
    OpenCase();
    CountingCallback callback;
    CScriptingOptions scripting(GetObjectRegistry(), &callback);
    // The path follows from the project file: Smith.mdf leads to the directory Smith.dir beside
    // it, and Case.ini lies in there.
    EXPECT_EQ(scripting.GetPathToCaseINI(), m_dir.Path() + "/Smith.dir/Case.ini");
    EXPECT_EQ(scripting.GetKeyName(), "\\Cases\\{GUID-1}\\ScriptingOptions");
    // The INI file does not exist yet, and loading still succeeds with empty lists. Only the lack
    // of an open case is refused.
    ASSERT_TRUE(scripting.Load());
    EXPECT_TRUE(scripting.AutoLinks.empty());

    CScriptDescription script;
    script.m_strScriptName = "Linker";
    script.m_strScriptPath = "/opt/scripts/linker.qsl";
    scripting.AutoLinks.push_back(script);
    CLinkFormat format;
    format.m_strLeftDelim = "<";
    format.m_strRightDelim = ">";
    scripting.LinkFormats.push_back(format);
    ASSERT_TRUE(scripting.SaveAndNotify(true));
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0], std::make_pair(6, 0));

    // The file is searched as plain text, which proves where the lists went without relying on the
    // class's own reader.
    const std::string ini = ReadText(m_dir.Path() + "/Smith.dir/Case.ini");
    EXPECT_NE(ini.find("Linker"), std::string::npos) << ini;
    EXPECT_NE(ini.find("/opt/scripts/linker.qsl"), std::string::npos) << ini;
    // Nothing of it goes to the registry.
    EXPECT_FALSE(KeyExists("\\Cases"));

    // A second object starts with empty lists, so whatever it holds after Load must have come from
    // the file.
    CScriptingOptions reloaded(GetObjectRegistry());
    ASSERT_TRUE(reloaded.Load());
    ASSERT_EQ(reloaded.AutoLinks.size(), 1u);
    EXPECT_EQ(reloaded.AutoLinks[0].m_strScriptName, "Linker");
    ASSERT_EQ(reloaded.LinkFormats.size(), 1u);
    EXPECT_EQ(reloaded.LinkFormats[0].m_strLeftDelim, "<");
    reloaded.Clear();
    EXPECT_TRUE(reloaded.AutoLinks.empty());
    EXPECT_TRUE(reloaded.LinkFormats.empty());
}

TEST_F(ScriptingOptionsTest, FailedIniWriteKeepsTheFileAndSendsNoNotification)
{
    OpenCase();
    CountingCallback callback;
    CScriptingOptions scripting(GetObjectRegistry(), &callback);
    ASSERT_TRUE(scripting.Load());
    CScriptDescription script;
    script.m_strScriptName = "First";
    script.m_strScriptPath = "/opt/first.qsl";
    scripting.AutoLinks.push_back(script);
    // The first save gives the file a known content, and by sending no notification it leaves the
    // callback empty for the check at the end.
    ASSERT_TRUE(scripting.SaveAndNotify(false));
    const std::string ini = m_dir.Path() + "/Smith.dir/Case.ini";
    const std::string before = ReadText(ini);

    // The name is changed before the failing save, so a write that got through would show as a
    // difference in the file.
    scripting.AutoLinks[0].m_strScriptName = "Second";
    {
        platform::fs::FaultyFileSystem fs;
        // The first write to a path containing Smith.dir fails as if the disk were full. The fault
        // lasts only as long as this block, so reading the file back is not affected.
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC, "Smith.dir");
        EXPECT_FALSE(scripting.SaveAndNotify(true));
    }
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(ReadText(ini), before);
}

using LocationOptionsTest = FrameworkTest;

TEST_F(LocationOptionsTest, ServerLocationsReadStoredTextsOverTheirDefaults)
{
    // The hosts are set before Load because they serve as defaults for server names that are not
    // stored.
    SetDefaultServiceHosts({"citations.example.net", "research.example.net", "usage.example.net"});
    PutString("\\Settings\\Servers", "HarlScopeSearchURL", "search/v3.aspx");
    PutDword("\\Settings\\Servers", "HarlScopeSearchSecure", 0);
    CServerLocationOpts servers;
    servers.Load();
    // The hosts are shared by the whole process, so they are cleared for later tests. The checks
    // that follow also show that the loaded object keeps its own values.
    SetDefaultServiceHosts({});
    EXPECT_EQ(servers.QuillmarkUpdateServer, "citations.example.net");
    EXPECT_EQ(servers.UsageReportingServer, "usage.example.net");
    // Nothing is stored under this name, so the built-in text remains although other values of the
    // same key were found.
    EXPECT_EQ(servers.QuillmarkUpdateURL, "quillmarkflags");
    EXPECT_EQ(servers.HarlScopeSearchURL, "search/v3.aspx");
    EXPECT_FALSE(servers.HarlScopeSearchSecure);
    EXPECT_EQ(servers.EntityLinkPath, "/UrlCreator.svc/V1/entity.pox");
}

TEST_F(LocationOptionsTest, MachineValuesComeFromTheMachineHive)
{
    // The machine hive: made as a user hive, then moved into the machine's place.
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, CLocalMachineOpts::kMachineKey, reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        // The key is closed at the end of this block, before the stores are closed and the file is
        // renamed.
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::SetString(key, "UserName", "Pat"), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "MessagesTxtAnnotStartLine", "12"), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "AnnotStart", "page fifteen"), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "Organization", ""), reg::ERROR_SUCCESS);
    }
    // The store must let go of its file before the rename. A store left open would go on working
    // with the old user hive, and the next Load would not open the moved file as the machine's.
    reg::CloseStores();
    const std::string cu = m_dir.Path() + "/HKCU.sqlite", lm = m_dir.Path() + "/HKLM.sqlite";
    ASSERT_EQ(rename(cu.c_str(), lm.c_str()), 0);

    CLocalMachineOpts machine;
    machine.Load();
    EXPECT_EQ(machine.UserName, "Pat");
    // The number is stored as text, and "12" is converted to 12 on loading.
    EXPECT_EQ(machine.MessagesTxtAnnotStartLine, 12);
    // A stored text that is not a number gives 0 and not the default. AnnotEnd, which is not
    // stored at all, keeps its default.
    EXPECT_EQ(machine.AnnotStart, 0u);
    EXPECT_EQ(machine.AnnotEnd, 1049105u);
    EXPECT_EQ(machine.Organization, "");
    EXPECT_EQ(machine.MessagesTxtAnnotEndLine, 174);
    EXPECT_EQ(machine.MessagesTxtAnnotFingerprint.size(), 39u);

    // A value the key does not hold is told at info level, with the system's text.
    qvtest::LogWatch log(0);
    EXPECT_EQ(machine.LoadKey("ServiceProviderPhone"), "");
    EXPECT_NE(log.Text().find("CLocalMachineOpts::LoadKey unable to read from location: The system cannot find the "
                              "file specified."),
              std::string::npos);
}

TEST_F(LocationOptionsTest, MachineValuesWithoutAMachineKeyKeepTheirDefaults)
{
    CLocalMachineOpts machine;
    machine.Load();
    EXPECT_EQ(machine.AnnotStart, 989189u);
    // The default packs three numbers into one: 15 * 65536 + 24 * 256 + 5 = 989189. The shifts and
    // masks take them apart again.
    EXPECT_EQ(machine.AnnotStart >> 16, 15u);
    EXPECT_EQ((machine.AnnotStart >> 8) & 0xFF, 24u);
    EXPECT_EQ(machine.AnnotStart & 0xFF, 5u);
    // LoadKey itself knows no defaults: without the key it answers an empty text, while the
    // members filled by Load keep theirs.
    EXPECT_EQ(machine.LoadKey("UserName"), "");
}

}  // namespace
