// The create exports over the registration seam, with the host's
// application running: the test build of the library (fakes registered in
// place of the real wizards) is loaded as the host loads the library. The
// plain wizard answers 0 after one 130; the edition wizards get the host's
// arguments as given (the data-group object shared, the drop handle copied
// and winning over the path); the dialog-message export passes only key
// events of a wizard's window on to that wizard.
#include "testsupport/ingrelhost.h"
#include "testsupport/qtevents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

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

}  // namespace
