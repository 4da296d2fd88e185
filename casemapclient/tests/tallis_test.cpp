// libtallis.so as its host sees it: loaded with dlopen, reached only through
// its three entry points and ITallis.
#include "casemapclient/itallis.h"

#include "casemapclient/tests/standinbus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

using tallistest::StandinBus;

namespace {

// Handle and entry points stay null where dlopen or dlsym failed; SetUp checks them before a test
// body runs.
struct Library {
    void* handle = nullptr;
    void (*create)() = nullptr;
    ITallis* (*get)() = nullptr;
    void (*destroy)() = nullptr;
};

// Loads the library on first use and never unloads it. All tests therefore share one loaded image
// and whatever global state it keeps, which is why the fixture destroys the object after each
// test.
Library& Tallis()
{
    static Library lib = [] {
        Library l;
        // RTLD_NOW makes an unresolved symbol fail here, as a null handle, instead of in the
        // middle of a test.
        l.handle = dlopen(TALLIS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (l.handle) {
            l.create = reinterpret_cast<void (*)()>(dlsym(l.handle, "CreateCMObj"));
            l.get = reinterpret_cast<ITallis* (*)()>(dlsym(l.handle, "GetTallis"));
            l.destroy = reinterpret_cast<void (*)()>(dlsym(l.handle, "DestroyCMObj"));
        }
        return l;
    }();
    return lib;
}

class TallisTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandinBus::Get().Start()) << "no private bus with the stand-in CaseMap";
        StandinBus::Get().Reset();
        ASSERT_NE(Tallis().handle, nullptr) << dlerror();
        ASSERT_TRUE(Tallis().create && Tallis().get && Tallis().destroy);
    }
    void TearDown() override { Tallis().destroy(); }

    // Keeps the order of the recording, so a comparison checks sequence as well as content. The
    // prefix "ISourcedFact.Set" picks SetFact and SetIssues, for instance, but not ExecuteDialog.
    static QStringList Calls(const QString& prefix)
    {
        QStringList out;
        for (const QString& line : StandinBus::Get().Recorded())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
};

// Presses a button of the prompt once it is up.
void AnswerPrompt(QMessageBox::StandardButton button, QString* text, bool openCase)
{
    // Has to be called before the Transfer that blocks in the prompt: the timer then fires from
    // the prompt's own event loop. The string behind text must live until the button is pressed.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text, openCase] {
        // Null both when no modal window is up and when it is not a message box; the timer then
        // simply tries again 10 ms later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        // Deleted later, not here, since the timer is still emitting the signal that runs this
        // lambda.
        timer->deleteLater();
        *text = box->windowTitle() + QLatin1Char('|') + box->text();
        // The case is opened before the click, so that it is already open when the prompt returns
        // to Transfer.
        if (openCase)
            StandinBus::Get().Set(QStringLiteral("caseOpen"), true);
        box->button(button)->click();
    });
    timer->start(10);
}

}  // namespace

// The entry points may be called out of turn: destroy without an object, a second create that
// keeps the first object, and destroy twice in a row. The fixture's TearDown relies on this.
TEST_F(TallisTest, EntryPointsMakeOneObjectAndForgetIt)
{
    Tallis().destroy();
    EXPECT_EQ(Tallis().get(), nullptr);
    Tallis().create();
    ITallis* first = Tallis().get();
    ASSERT_NE(first, nullptr);
    Tallis().create();
    EXPECT_EQ(Tallis().get(), first);
    Tallis().destroy();
    EXPECT_EQ(Tallis().get(), nullptr);
    Tallis().destroy();
}

// The setters run before Connect, so the client has to keep their values until Transfer sends
// them.
TEST_F(TallisTest, HostSendsOneFactThroughTheCurrentCaseMap)
{
    Tallis().create();
    ITallis* client = Tallis().get();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->IsInstalled());
    EXPECT_TRUE(client->SetLinkedApplication("Quovella", "qv", 5));
    EXPECT_TRUE(client->SetFileViewerScript("Viewer", "c7", "c8", "c9"));
    EXPECT_TRUE(client->SetLinkedObject("o10", "o11", "o12", "o13", "o14", "o15", "desc"));
    EXPECT_TRUE(client->SetFact("2026-12-20", "The car was red"));
    EXPECT_TRUE(client->SetSource("s", "Liability", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, "Smith Depo p. 4"));
    ASSERT_TRUE(client->Connect());
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(client->Transfer(1));
    // The order is the library's own, not that of the setters above: the file viewer goes out
    // before the linked application. "Liability", the second argument of SetSource, arrives
    // through SetIssues.
    EXPECT_EQ(Calls(QStringLiteral("ISourcedFact.Set")),
              (QStringList{"ISourcedFact.SetFileViewer o:/IFileViewerCmdLine/5",
                           "ISourcedFact.SetLinkedApplication o:/ILinkedApplication/3",
                           "ISourcedFact.SetLinkedObject o:/ILinkedObject/7",
                           "ISourcedFact.SetSource s:%SN% [Smith Depo p. 4]", "ISourcedFact.SetFact s:The car was red",
                           "ISourcedFact.SetIssues s:Liability"}));
    EXPECT_EQ(Calls(QStringLiteral("ISourcedFact.Execute")), QStringList{"ISourcedFact.ExecuteDialog "});
    // Returned strings belong to the caller, who frees them with delete[]; the same holds for the
    // issue list below.
    std::unique_ptr<char[]> version(client->GetVersion());
    ASSERT_TRUE(version);
    // A lone 0xE9 byte is not valid UTF-8, so the host gets the text in a single-byte encoding.
    EXPECT_STREQ(version.get(), "7.1 \xe9");
    char* raw = nullptr;
    EXPECT_TRUE(client->GetIssueList(&raw));
    std::unique_ptr<char[]> issues(raw);
    ASSERT_TRUE(issues);
    EXPECT_STREQ(issues.get(), "Damages\tLiability");

    // Destroying the object gives every instance back.
    StandinBus::Get().Reset();
    Tallis().destroy();
    // The Reset above dropped the earlier calls, so only releases caused by destroy are counted.
    EXPECT_EQ(Calls(QStringLiteral("IUnknown.Release")).size(), 7);
}

// With the six names gone before Connect, the client must still connect, and the fact goes through
// IApp instead of ISourcedFact.
TEST_F(TallisTest, OnlyTheOlderCaseMapGivesAnUnknownVersionAndInsertsTheFact)
{
    for (const char* name : {"Casemap.VersionInfo", "Casemap.LinkedApplication", "Casemap.FileViewerDDE",
                             "Casemap.FileViewerCmdLine", "Casemap.SourcedFact", "Casemap.LinkedObject"})
        StandinBus::Get().Unregister(QString::fromLatin1(name));
    Tallis().create();
    ITallis* client = Tallis().get();
    client->SetLinkedApplication("Quovella", nullptr, 0);
    client->SetOldFileViewer("Viewer", "/opt/viewer", "4", "5", "6");
    client->SetFact("2026-12-20", "fact");
    ASSERT_TRUE(client->Connect());
    std::unique_ptr<char[]> version(client->GetVersion());
    ASSERT_TRUE(version);
    EXPECT_STREQ(version.get(), "Unknown");
    EXPECT_TRUE(client->Transfer(0));
    // The viewer path is sent as a command line, with a quoted %1 added for the file.
    EXPECT_EQ(Calls(QStringLiteral("IApp.ViewerInsert")),
              QStringList{"IApp.ViewerInsert i:0|s:Viewer|s:/opt/viewer \"%1\"|i:0|i:0|i:0"});
    EXPECT_EQ(Calls(QStringLiteral("IApp.FactInsert")).size(), 1);
}

TEST_F(TallisTest, PromptAsksForACaseAndCancelRefusesTheTransfer)
{
    Tallis().create();
    ITallis* client = Tallis().get();
    client->SetLinkedApplication("Quovella", nullptr, 0);
    ASSERT_TRUE(client->Connect());
    // Changed only after Connect, so it is Transfer that has to notice the closed case.
    StandinBus::Get().Set(QStringLiteral("caseOpen"), false);
    QString shown;
    AnswerPrompt(QMessageBox::Cancel, &shown, false);
    EXPECT_FALSE(client->Transfer(1));
    // The title is the name given to SetLinkedApplication.
    EXPECT_EQ(shown, QStringLiteral("Quovella|There is no case open in CaseMap. Click OK when you have opened a case."));
    EXPECT_TRUE(Calls(QStringLiteral("ISourcedFact.Execute")).isEmpty());

    // The cancelled prompt left the case closed, so the same client asks again; this time the case
    // is opened and OK lets the transfer go on.
    AnswerPrompt(QMessageBox::Ok, &shown, true);
    EXPECT_TRUE(client->Transfer(0));
    EXPECT_EQ(Calls(QStringLiteral("ISourcedFact.Execute")).size(), 1);
}
