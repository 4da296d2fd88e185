// The create exports over the registration seam, with the host's
// application running: the test build of the library (fakes registered in
// place of the real wizards) is loaded as the host loads the library. The
// plain wizard answers 0 after one 130; the edition wizards get the host's
// arguments as given (the data-group object shared, the drop handle copied
// and winning over the path); the dialog-message export passes only key
// events of a wizard's window on to that wizard.
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/ingreldriver.h"
#include "testsupport/ingrelhost.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using qvtest::CIngrelHost;

struct FakeRecords {
    explicit FakeRecords(const CIngrelHost& host)
        : plain(reinterpret_cast<const STXIMPImportWizardArgs* (*)()>(host.Local("IngrelFakePlainArgs"))),
          qv(reinterpret_cast<const STXQVImportWizardArgs* (*)()>(host.Local("IngrelFakeQvArgs"))),
          pub(reinterpret_cast<const STXPubImportWizardArgs* (*)()>(host.Local("IngrelFakePubArgs"))),
          alive(reinterpret_cast<int32_t (*)()>(host.Local("IngrelFakeAlive"))),
          keys(reinterpret_cast<int32_t (*)()>(host.Local("IngrelFakeKeys"))),
          forget(reinterpret_cast<void (*)()>(host.Local("IngrelFakeForget")))
    {
    }
    bool Found() const { return plain && qv && pub && alive && keys && forget; }
    const STXIMPImportWizardArgs* (*plain)();
    const STXQVImportWizardArgs* (*qv)();
    const STXPubImportWizardArgs* (*pub)();
    int32_t (*alive)();
    int32_t (*keys)();
    void (*forget)();
};

TEST(IngrelWizards, PlainWizardAnswersZeroAfterOneDestroyedNotice)
{
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    CIngrelHost host(INGREL_FAKE_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    FakeRecords fake(host);
    ASSERT_TRUE(fake.Found());
    int32_t notices = 0;
    static int32_t* counter = nullptr;
    counter = &notices;
    auto notify = [](int32_t code, uintptr_t user) -> int32_t {
        if (code == kTxImportNotifyDestroyed && user == 77)
            ++*counter;
        return 1;
    };
    EXPECT_EQ(host.importWizard(nullptr, nullptr, notify, 77, 1, nullptr, 9), 0u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(fake.plain()->user, 77u);
    EXPECT_EQ(fake.plain()->Mode(), 2);
    EXPECT_EQ(fake.plain()->reserved, 9);
    EXPECT_EQ(fake.alive(), 0);
}

TEST(IngrelWizards, EditionWizardsGetTheHostsArguments)
{
    CIngrelHost host(INGREL_FAKE_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    FakeRecords fake(host);
    ASSERT_TRUE(fake.Found());

    // The host's data-group object (the library only passes it on).
    auto owner = std::make_shared<int>(0);
    std::shared_ptr<IItemDataGroupDlgFn> groups(owner, reinterpret_cast<IItemDataGroupDlgFn*>(owner.get()));
    std::string first = "/cases/dropped.ptx";
    const char* drop[] = {first.c_str(), "/cases/second.txt", nullptr};
    int provider = 0;
    const TXImportWizardHandle qv = host.qvImportWizard(nullptr, nullptr, nullptr, 5, &groups, &provider, 11, 12, 1,
                                                        nullptr, 0, true, drop, "/ignored.ptx", "{GUID}", "Depo");
    ASSERT_NE(qv, 0u);
    first = "changed";
    const STXQVImportWizardArgs& args = *fake.qv();
    EXPECT_EQ(args.user, 5u);
    EXPECT_EQ(args.dataGroupFn.get(), groups.get());
    EXPECT_EQ(owner.use_count(), 3);  // ours, the host's pointer and the wizard's reference
    EXPECT_EQ(args.nameProvider, &provider);
    EXPECT_EQ(args.pageArg1, 11);
    EXPECT_EQ(args.pageArg2, 12);
    EXPECT_EQ(args.Mode(), 2);
    EXPECT_EQ(args.dropFiles, (std::vector<std::string>{"/cases/dropped.ptx", "/cases/second.txt"}));
    EXPECT_FALSE(args.hasSourcePath);
    EXPECT_EQ(args.updateGuid, "{GUID}");
    EXPECT_EQ(args.updateName, "Depo");
    EXPECT_EQ(fake.alive(), 1);
    host.CleanUp(qv);
    EXPECT_EQ(fake.alive(), 0);
    fake.forget();
    EXPECT_EQ(owner.use_count(), 2);

    // The bundle-building wizard: the real one when no scripted factory is
    // in place; a path without a drop handle is kept.
    host.calls.clear();
    const TXImportWizardHandle pub = host.StartPub(false, nullptr, "/cases/a.ptx");
    ASSERT_NE(pub, 0u);
    EXPECT_TRUE(fake.pub()->hasSourcePath);
    EXPECT_EQ(fake.pub()->sourcePath, "/cases/a.ptx");
    EXPECT_TRUE(fake.pub()->dropFiles.empty());
    EXPECT_NE(fake.pub()->auxReader, nullptr);
    EXPECT_TRUE(fake.pub()->updateGuid.empty());
    EXPECT_TRUE(fake.pub()->updateName.empty());
    host.CleanUp(pub);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"cleanup handle", "notify 130", "cleanup handle"}));
    EXPECT_EQ(fake.alive(), 0);

    // An update that names its transcript: the texts reach the wizard as
    // copies, with the other arguments as the plain export passes them.
    std::string guid = "{0A1B}";
    const TXImportWizardHandle named = host.StartPub(true, nullptr, nullptr, guid.c_str(), "Depo of Vell");
    ASSERT_NE(named, 0u);
    guid = "changed";
    EXPECT_EQ(fake.pub()->Mode(), 2);
    EXPECT_NE(fake.pub()->validate, nullptr);
    EXPECT_FALSE(fake.pub()->hasSourcePath);
    EXPECT_EQ(fake.pub()->updateGuid, "{0A1B}");
    EXPECT_EQ(fake.pub()->updateName, "Depo of Vell");
    host.CleanUp(named);
    EXPECT_EQ(fake.alive(), 0);
}

TEST(IngrelWizards, DialogMessagesReachOnlyTheWizardWhoseWindowTheyAreFor)
{
    CIngrelHost host(INGREL_FAKE_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    FakeRecords fake(host);
    ASSERT_TRUE(fake.Found());
    const TXImportWizardHandle wizard = host.StartPub(false);
    ASSERT_NE(wizard, 0u);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "FakeWizard")
            window = top;
    ASSERT_NE(window, nullptr);
    auto* edit = new QLineEdit(window);
    QWidget elsewhere;

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    struct Case {
        QObject* receiver;
        QEvent* event;
        int32_t answer;
    } cases[] = {
        {window, &enter, 1},
        {edit, &enter, 1},        // a child of the window
        {&elsewhere, &enter, 0},  // another window
        {edit, &click, 0},        // not a key
    };
    int32_t consumed = 0;
    for (const Case& c : cases) {
        STXIMPMessage message{c.receiver, c.event};
        EXPECT_EQ(host.isDialogMessage(&message), c.answer);
        consumed += c.answer;
    }
    EXPECT_EQ(fake.keys(), consumed);
    host.CleanUp(std::exchange(host.wizard, 0));
    STXIMPMessage late{&elsewhere, &enter};
    EXPECT_EQ(host.isDialogMessage(&late), 0);
    qvtest::Settle(2);
}

// The real library: its plain wizard makes its window and fails (one 130,
// answer 0); Escape offered to its bundle-building wizard through the
// dialog-message export cancels it (24, then 130, then the host's
// clean-up), while a key for another window is not the wizard's.
TEST(IngrelRealWizards, PlainAnswersZeroAndEscapeCancels)
{
    CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    static std::vector<int32_t>* seen = nullptr;
    std::vector<int32_t> notices;
    seen = &notices;
    auto notify = [](int32_t code, uintptr_t) -> int32_t {
        seen->push_back(code);
        return 1;
    };
    EXPECT_EQ(host.importWizard(nullptr, nullptr, notify, 3, 0, nullptr, 0), 0u);
    EXPECT_EQ(notices, std::vector<int32_t>{kTxImportNotifyDestroyed});
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->metaObject()->className();

    const TXImportWizardHandle wizard = host.StartPub(false);
    ASSERT_NE(wizard, 0u);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            window = top;
    ASSERT_NE(window, nullptr);
    QWidget elsewhere;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    STXIMPMessage other{&elsewhere, &escape};
    EXPECT_EQ(host.isDialogMessage(&other), 0);
    EXPECT_TRUE(host.calls.empty());
    STXIMPMessage message{window, &escape};
    EXPECT_EQ(host.isDialogMessage(&message), 1);
    qvtest::Settle(5);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notify 24", "notify 130", "cleanup handle"}));
    EXPECT_EQ(host.wizard, 0u);
}

// A transcript the real library could not write, as a host meets it: once
// the open page has read the source, the file layer of the library's own
// copy fails every write of the output, or the temporary folder is gone.
// The host is handed the source without an output path and with the
// status "XERR_FILEGENERIC", the summary lists nothing and says the
// transcript could not be written, no output file stays, and the user's
// file is as it was.
TEST(IngrelRealWizards, AFailedOutputHandsTheHostNoTranscript)
{
    struct Row {
        const char* name;
        bool failWrites;     // else the temporary folder goes
        const char* reason;  // in what the wizard showed first
    };
    const Row rows[] = {
        {"the writes fail", true, " is full."},
        {"no temporary folder", false, "Couldn't create a temporary file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::TempDir dir{"ingrelout-"};
        const std::string tmp = dir.Path() + "/tmp";
        ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
        qvtest::ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
        ptxfixture::Spec spec;
        for (uint32_t page = 1; page <= 3; ++page)
            spec.pages.push_back(ptxfixture::QaPage(page, 25, false));
        const std::string source = dir.Path() + "/depo.ptx";
        ASSERT_TRUE(ptxfixture::WriteFile(source, ptxfixture::Build(spec, dir.Path())));
        const std::vector<uint8_t> before = qvtest::ReadBytes(source);

        bool armed = false;
        platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& call) {
            return armed && call.op == platform::fs::Op::Write && call.path.find("~tx") != std::string::npos
                       ? platform::fs::Fault::Error(ENOSPC)
                       : platform::fs::Fault::None();
        });
        CIngrelHost host(INGREL_LIBRARY);
        ASSERT_TRUE(host.Loaded()) << host.Error();
        // The library's file layer is its own: the faults go into its copy.
        using Current = std::atomic<platform::fs::FileSystem*>;
        auto* current = static_cast<Current*>(host.Local("_ZN8platform2fs12_GLOBAL__N_19g_currentE"));
        ASSERT_NE(current, nullptr) << "the library's symbol table lacks its file layer";
        struct Restore {
            Current* at;
            platform::fs::FileSystem* was;
            ~Restore() { at->store(was); }
        } restore{current, current->exchange(&faults)};

        ASSERT_NE(host.StartPub(false), 0u);
        int asked = 0;
        int rows = -1;
        qvtest::CIngrelWizardDriver driver;
        EXPECT_TRUE(driver.Drive(source, [&] {
            // Asked before each Next: the second time, the open page has
            // read the source and the next step writes it.
            if (++asked == 2) {
                armed = row.failWrites;
                if (!row.failWrites)
                    ::setenv("TMPDIR", (dir.Path() + "/gone").c_str(), 1);
            }
            if (host.handed.empty())
                return false;
            if (QWidget* window = qvtest::IngrelWizardWindow())
                for (QTreeWidget* list : window->findChildren<QTreeWidget*>())
                    if (list->isVisible())
                        rows = list->topLevelItemCount();
            return true;
        }));
        for (const std::string& dialog : driver.dialogs)
            std::printf("  answered: %.200s\n", dialog.c_str());

        ASSERT_EQ(host.handed.size(), 1u);
        EXPECT_TRUE(host.handed[0].strOutputPath.empty());
        EXPECT_EQ(host.handed[0].strStatus, "XERR_FILEGENERIC");
        EXPECT_EQ(rows, 0);
        auto said = [&](const std::string& text) {
            return std::any_of(driver.dialogs.begin(), driver.dialogs.end(),
                               [&](const std::string& dialog) { return dialog.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(said(row.reason));
        EXPECT_TRUE(said("The transcript of the file depo.ptx could not be written, so it was not imported "
                         "(XERR_FILEGENERIC)."));
        EXPECT_EQ(host.calls.back(), "cleanup handle");
        EXPECT_EQ(host.wizard, 0u);
        for (const std::string& name : qvtest::FolderNames(tmp))
            EXPECT_NE(name.rfind("~txi", 0), 0u) << name;
        EXPECT_EQ(qvtest::ReadBytes(source), before);
    }
}

// A hostile transcript XML as a user is handed it (an Indent of two
// billion blanks before each of four spans, which once threw bad_alloc out
// of the import): the real library's converter refuses it, the wizard shows
// why, the host is handed no transcript, and no temporary file stays.
TEST(IngrelRealWizards, AHostileXmlTranscriptIsRefused)
{
    qvtest::TempDir dir{"ingrelxml-"};
    const std::string tmp = dir.Path() + "/tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    qvtest::ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
    const std::string source = dir.Path() + "/depo.xml";
    qvtest::WriteText(source,
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE Devido>\n<Transcript><Body><Layout><Page Number=\"1\">"
                      "<Line ID=\"Line000\" Number=\"1\" Indent=\"2000000000\"><SpanRef IDREF=\"s\"/>"
                      "<SpanRef IDREF=\"s\"/><SpanRef IDREF=\"s\"/><SpanRef IDREF=\"s\"/></Line></Page></Layout>"
                      "<Text><Span ID=\"s\">x</Span></Text></Body></Transcript>\n");
    const std::vector<uint8_t> before = qvtest::ReadBytes(source);

    CIngrelHost host(INGREL_LIBRARY);
    ASSERT_TRUE(host.Loaded()) << host.Error();
    ASSERT_NE(host.StartPub(false), 0u);
    qvtest::CIngrelWizardDriver driver;
    EXPECT_TRUE(driver.Drive(source, [&] { return !host.handed.empty(); }));

    EXPECT_TRUE(host.handed.empty());
    // The wizard stays on its page: the driver's every Next meets the refusal.
    ASSERT_FALSE(driver.dialogs.empty());
    EXPECT_TRUE(std::any_of(driver.dialogs.begin(), driver.dialogs.end(), [](const std::string& dialog) {
        return dialog == "report | Line 1 on page 1 is longer than a transcript line can be.";
    }));
    EXPECT_EQ(host.wizard, 0u);
    for (const std::string& name : qvtest::FolderNames(tmp))
        EXPECT_NE(name.rfind("~tx", 0), 0u) << name;
    EXPECT_EQ(qvtest::ReadBytes(source), before);
}

}  // namespace
