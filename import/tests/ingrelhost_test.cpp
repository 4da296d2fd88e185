// The import library as its host meets it: loaded with dlopen, its
// exported names and nothing else, its own process-wide state, and the
// contract of a run with the scripted wizard (call order, notifications,
// clean-up from 130, refusals, validate, the aux-data reader), the help
// calls and the create exports without an application.
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/ingrelhost.h"
#include "testsupport/tool.h"

#include "transcript/shellservices.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using qvtest::CIngrelHost;

std::set<std::string> DefinedDynamicSymbols(const std::string& library)
{
    std::set<std::string> names;
    const auto listed = qvtest::RunToolText({"nm", "-D", "--defined-only", library});
    if (!listed)
        return names;
    std::istringstream lines(*listed);
    std::string address, kind, name;
    while (lines >> address >> kind >> name)
        names.insert(name);
    return names;
}

TEST(IngrelLibrary, ExportsTheEntryPointsAndNothingOfItsCopies)
{
    if (!qvtest::ToolOrSkip("nm"))
        return;
    const std::set<std::string> expected = {
        "TXIMPSetAppName",
        "TXIMPHelpPath",
        "TXIMPImportWizard",
        "TXPubIMPImportWizard",
        "TXPubIMPImportWizardEx",
        "TXQVIMPImportWizard",
        "TXIMPIsDialogMessage",
        "TXQVIMPImportWizardCleanup",
        "TXPVXIMPImportWizardCleanup",
        "TXZEIMPImportWizardCleanup",
        "_Z10DrxWinHelpPvPcjm",
        "_Z10DrxWinHelpPvPcPKc",
        "_Z15TXIMPGetAppNameB5cxx11v",
        "_Z16TXIMPGetHelpPathB5cxx11v",
        "_Z25SetPubImportWizardFactorySt8functionIFSt10unique_ptrI15ITXImportWizardSt14default_deleteIS1_EERK22STXPubImportWizardArgsEE",
        // the wizard interface: its type information, table and members
        "_ZTI15ITXImportWizard",
        "_ZTS15ITXImportWizard",
        "_ZTV15ITXImportWizard",
        "_ZN15ITXImportWizard6CreateEv",
        "_ZNK15ITXImportWizard9GetWindowEv",
        "_ZN15ITXImportWizard19PreTranslateMessageEP7QObjectP6QEvent",
        "_ZN15ITXImportWizardD0Ev",
        "_ZN15ITXImportWizardD1Ev",
        "_ZN15ITXImportWizardD2Ev",
    };
    std::set<std::string> found = DefinedDynamicSymbols(INGREL_LIBRARY);
    // A sanitizer build adds its own markers; they are not ours.
    std::erase_if(found, [](const std::string& name) { return name.starts_with("__odr_asan") || name.starts_with("__asan"); });
    EXPECT_EQ(found, expected);
}

// The host's copies (this test's own utility and transcript libraries) and
// the library's keep their own settings root, event bus, session manager
// and application name.
TEST(IngrelLibrary, KeepsItsOwnProcessWideState)
{
    CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    using RootFn = std::optional<std::string> (*)();
    using SetRootFn = void (*)(std::optional<std::string>);
    using BusFn = CEventBus* (*)();
    using SessionsFn = CTXSessionMgr* (*)();
    using NameFn = std::string (*)();
    auto root = reinterpret_cast<RootFn>(host.Local("_Z19SettingsRootKeyPathB5cxx11v"));
    auto setRoot = reinterpret_cast<SetRootFn>(
        host.Local("_Z22SetSettingsRootKeyPathSt8optionalINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEE"));
    auto bus = reinterpret_cast<BusFn>(host.Local("_ZN9CEventBus8InstanceEv"));
    auto sessions = reinterpret_cast<SessionsFn>(host.Local("_Z17GetSessionManagerv"));
    auto appName = reinterpret_cast<NameFn>(host.Local("_Z19GetPublisherAppNameB5cxx11v"));
    ASSERT_TRUE(root && setRoot && bus && sessions && appName) << "the library's symbol table lacks a copy";

    const std::optional<std::string> before = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
    setRoot(std::string("SOFTWARE\\Quovella\\Harl Quovella"));
    EXPECT_EQ(SettingsRootKeyPath(), std::string(kMainProgramSettingsRoot));
    EXPECT_EQ(root(), std::string("SOFTWARE\\Quovella\\Harl Quovella"));
    SetSettingsRootKeyPath(before);
    setRoot(std::nullopt);

    EXPECT_NE(bus(), CEventBus::Instance());
    EXPECT_NE(bus(), nullptr);

    // The first export starts the application object, which makes the
    // library's session manager; the host's is untouched.
    host.setAppName("Ingrel Host");
    EXPECT_NE(sessions(), nullptr);
    EXPECT_NE(sessions(), GetSessionManager());
    EXPECT_EQ(appName(), "Ingrel Host");
    EXPECT_EQ(GetPublisherAppName(), kDefaultPublisherAppName);
}

// A run as the main program drives it: the aux data read, the sources
// handed over and refused record by record, hidden, destroyed, cleaned up
// from 130.
TEST(IngrelLibrary, RunCallsBackInOrderAndCleansUpFrom130)
{
    CIngrelHost host(INGREL_LIBRARY, INGREL_SCRIPTED_MODULE);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    ASSERT_TRUE(host.scriptInstall && host.scriptRun && host.scriptAlive);
    SIngrelScript script;
    script.sources = 3;
    host.scriptInstall(&script);
    host.refusals = {{0, "ADDITEMEXISTS"}, {2, "XERR_DBBUSY"}};

    const TXImportWizardHandle wizard = host.StartPub(false);
    ASSERT_NE(wizard, 0u);
    EXPECT_EQ(host.scriptAlive(), 1);
    EXPECT_TRUE(host.calls.empty());
    SIngrelScriptRun seen;
    ASSERT_TRUE(host.scriptRun(wizard, &seen));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"aux /scripted/source.ptx", "add-sources 3", "notify 24",
                                                    "notify 130", "cleanup handle"}));
    EXPECT_EQ(seen.auxRead, 1);
    EXPECT_EQ(seen.validated, -1);  // import mode: no validate
    EXPECT_EQ(seen.added, 1);
    EXPECT_EQ(seen.statuses, (std::vector<std::string>{"ADDITEMEXISTS", "", "XERR_DBBUSY"}));
    EXPECT_EQ(host.wizard, 0u);
    EXPECT_EQ(host.scriptAlive(), 0);

    // Update mode: a refused validation stops the run before any source
    // is handed over; the window still goes.
    host.calls.clear();
    host.validateAnswer = false;
    host.auxAnswer = 0;
    const TXImportWizardHandle update = host.StartPub(true);
    ASSERT_NE(update, 0u);
    SIngrelScriptRun stopped;
    ASSERT_TRUE(host.scriptRun(update, &stopped));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"aux /scripted/source.ptx", "validate /scripted/converted.ptx",
                                                    "notify 24", "notify 130", "cleanup handle"}));
    EXPECT_EQ(stopped.auxRead, 0);
    EXPECT_EQ(stopped.validated, 0);
    EXPECT_EQ(stopped.added, -1);
    EXPECT_EQ(host.scriptAlive(), 0);
}

// Clean-up while the window exists sends 130 from inside the clean-up
// call: a host that cleans up again from there, with 0 or with the same
// handle, frees nothing twice. A handle already freed is ignored.
TEST(IngrelLibrary, CleanUpFromInsideCleanUpFreesOnce)
{
    CIngrelHost host(INGREL_LIBRARY, INGREL_SCRIPTED_MODULE);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    SIngrelScript script;
    host.scriptInstall(&script);

    struct Case {
        CIngrelHost::EOn130 on130;
        bool forgetFirst;
        std::vector<std::string> calls;
    } cases[] = {
        {CIngrelHost::EOn130::kCleanUp, true, {"cleanup handle", "notify 130", "cleanup 0"}},
        {CIngrelHost::EOn130::kCleanUp, false, {"cleanup handle", "notify 130", "cleanup handle"}},
        {CIngrelHost::EOn130::kCleanUpSameHandle, false, {"cleanup handle", "notify 130", "cleanup handle"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        host.on130 = c.on130;
        const TXImportWizardHandle wizard = host.StartPub(false);
        ASSERT_NE(wizard, 0u);
        ASSERT_EQ(host.scriptAlive(), 1);
        if (c.forgetFirst)
            host.wizard = 0;
        host.CleanUp(wizard);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.scriptAlive(), 0);
        // Twice with the same handle: nothing happens.
        host.calls.clear();
        host.CleanUp(wizard);
        EXPECT_EQ(host.calls, std::vector<std::string>{"cleanup handle"});
        host.wizard = 0;
    }
    host.CleanUp(0);
    EXPECT_EQ(host.scriptAlive(), 0);
}

// A wizard whose window goes inside Create: the host hears 130 once,
// while it has no handle yet, and the export answers 0.
TEST(IngrelLibrary, FailedCreateNotifiesOnceAndAnswersZero)
{
    CIngrelHost host(INGREL_LIBRARY, INGREL_SCRIPTED_MODULE);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    SIngrelScript script;
    script.failCreate = true;
    host.scriptInstall(&script);
    EXPECT_EQ(host.StartPub(false), 0u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notify 130", "cleanup 0"}));
    EXPECT_EQ(host.scriptAlive(), 0);
}

// Without the host's QApplication the wizards cannot be made: the create
// exports answer 0 and nothing aborts; the plain wizard never answers
// anything else. The fake build registers wizards for every export.
TEST(IngrelLibrary, WithoutAnApplicationTheCreateExportsAnswerZero)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (const char* library : {INGREL_LIBRARY, INGREL_FAKE_LIBRARY}) {
        CIngrelHost host(library);
        ASSERT_TRUE(host.Loaded()) << host.Error();
        EXPECT_EQ(host.StartPub(false, nullptr, "/x/a.ptx"), 0u) << library;
        EXPECT_EQ(host.importWizard(nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 0u);
        std::shared_ptr<IItemDataGroupDlgFn> none;
        EXPECT_EQ(host.qvImportWizard(nullptr, nullptr, nullptr, 0, &none, nullptr, 0, 0, 0, nullptr, 0, false,
                                      nullptr, nullptr, nullptr, nullptr),
                  0u);
        EXPECT_EQ(host.isDialogMessage(nullptr), 0);
        STXIMPMessage empty;
        EXPECT_EQ(host.isDialogMessage(&empty), 0);
        EXPECT_TRUE(host.calls.empty());
    }
    CIngrelHost fake(INGREL_FAKE_LIBRARY);
    auto made = reinterpret_cast<int32_t (*)()>(fake.Local("IngrelFakeMade"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made(), 0);
}

// The help calls: ".hlp" in any case becomes ".chm" in the caller's text,
// which ends there; the pages go to the desktop's opener (a script here).
TEST(IngrelLibrary, HelpChangesThePathInPlaceAndShowsThePage)
{
    qvtest::TempDir dir("ingrel-help-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string pages = dir.Path() + "/Help_For_Bundles";
    ASSERT_EQ(mkdir(pages.c_str(), 0700), 0);
    for (const char* page : {"index.html", "7.html", "topic.htm"})
        qvtest::WriteText(pages + "/" + page, "<html></html>");
    const std::string bin = dir.Path() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string opened = dir.Path() + "/opened.txt";
    qvtest::WriteText(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
    const char* path = getenv("PATH");
    qvtest::ScopedEnv env("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());

    CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    auto command = reinterpret_cast<void (*)(void*, char*, uint32_t, uintptr_t)>(host.Export("_Z10DrxWinHelpPvPcjm"));
    auto topic = reinterpret_cast<void (*)(void*, char*, const char*)>(host.Export("_Z10DrxWinHelpPvPcPKc"));
    ASSERT_TRUE(command && topic);

    auto buffer = [&](const std::string& tail) {
        std::string text = dir.Path() + "/Help_For_Bundles" + tail;
        return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
    };
    std::vector<char> help = buffer(".HLP");
    command(nullptr, help.data(), 3, 0);
    EXPECT_EQ(std::string(help.data()), dir.Path() + "/Help_For_Bundles.chm");
    std::vector<char> tail = buffer(".hlp>main");
    command(nullptr, tail.data(), 1, 7);
    EXPECT_EQ(std::string(tail.data()), dir.Path() + "/Help_For_Bundles.chm");
    std::vector<char> other = buffer(".chm");
    command(nullptr, other.data(), 2, 7);  // not a command it knows: nothing
    command(nullptr, other.data(), 11, 0);
    std::vector<char> named = buffer(".hlp");
    topic(nullptr, named.data(), "topic.htm");
    topic(nullptr, named.data(), "../Help_For_Bundles/topic.htm");  // outside the folder: not shown
    EXPECT_EQ(qvtest::ReadText(opened), pages + "/index.html\n" + pages + "/7.html\n" + pages + "/index.html\n" +
                                            pages + "/topic.htm\n");
}

// Loaded, used and unloaded twice: the second load starts cleanly. (The
// library may stay mapped after dlclose: its copies keep thread-local
// state.)
TEST(IngrelLibrary, LoadsAndUnloadsAgain)
{
    for (int round = 0; round < 2; ++round) {
        CIngrelHost host(INGREL_LIBRARY, INGREL_SCRIPTED_MODULE);
        ASSERT_TRUE(host.Loaded()) << host.Error();
        SIngrelScript script;
        host.scriptInstall(&script);
        const TXImportWizardHandle wizard = host.StartPub(false);
        ASSERT_NE(wizard, 0u);
        SIngrelScriptRun seen;
        ASSERT_TRUE(host.scriptRun(wizard, &seen));
        EXPECT_EQ(host.scriptAlive(), 0);
    }
}

}  // namespace
