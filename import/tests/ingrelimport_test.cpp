// End to end, as the bundle builder runs it: the real wizard of
// libingrel.so, started through its export with the host's real callbacks
// (cui::CTxImportUI's add-transcripts and aux-data reader), walked by its
// Next button, hands its sources to the host, which puts them into the
// open bundle. Dialogs the wizard shows on the way (the password prompt,
// notices) are answered as a user would.
#include "bundlebuild/tximportui.h"

#include "bundlebuild/tests/ctlrfixture.h"
#include "bundlebuild/txctlr.h"
#include "base/sdexception.h"
#include "foundation/lascii.h"
#include "import/tximpexports.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/shellservices.h"
#include "transcript/tests/ptxfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// What a run of the wizard showed and handed over.
struct SRun {
    int32_t added = -1;
    std::vector<STXImportSource> sources;
    std::vector<int32_t> notices;
    std::vector<std::string> dialogs;  // titles and texts of the dialogs answered
    TXImportWizardHandle wizard = 0;
};
SRun g_run;

int32_t Notify(int32_t code, uintptr_t)
{
    g_run.notices.push_back(code);
    if (code == kTxImportNotifyDestroyed)
        TXQVIMPImportWizardCleanup(std::exchange(g_run.wizard, 0));
    return 1;
}

int32_t AddSources(void* window, uintptr_t, std::vector<STXImportSource>* sources)
{
    g_run.added = cui::CTxImportUI::GetInstance()->AddTranscripts(window, *sources);
    g_run.sources = *sources;
    return g_run.added;
}

QWidget* WizardWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->findChildren<QAbstractButton*>().isEmpty())
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("< &Back"))
                    return top;
    return nullptr;
}

QAbstractButton* Button(QWidget* window, const char* text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == QString::fromLatin1(text) && button->isVisible())
            return button;
    return nullptr;
}

// Answers a modal dialog: the password typed where one is asked, then the
// default button (OK, Continue, Yes).
std::string g_browse;  // what the user picks in a file dialog

void AnswerDialog(const std::string& password)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        g_run.dialogs.push_back("file dialog | " + files->windowTitle().toStdString());
        // The folder first: the dialog may start in one remembered from a
        // run whose folder is gone.
        const size_t slash = g_browse.rfind('/');
        files->setDirectory(QString::fromStdString(g_browse.substr(0, slash)));
        files->selectFile(QString::fromStdString(g_browse.substr(slash + 1)));
        // As typed into the name box, which the selection reads first.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QString::fromStdString(g_browse));
        static_cast<QDialog*>(files)->done(QDialog::Accepted);
        return;
    }
    std::string seen = modal->windowTitle().toStdString();
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            seen += " | " + label->text().toStdString();
    g_run.dialogs.push_back(seen);
    for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
        if (edit->echoMode() != QLineEdit::Normal)
            edit->setText(QString::fromStdString(password));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0)) {
            button->click();
            return;
        }
    }
    for (QPushButton* button : modal->findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled()) {
            button->click();
            return;
        }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->accept();
}

class IngrelImport : public ctlrtest::BundleFixture {
public:
    void SetUp() override
    {
        BundleFixture::SetUp();
        if (GetSessionManager() == nullptr)
            m_previousSessions = SetSessionManager(&m_sessions), m_ownSessions = true;
        ASSERT_NE(cui::CTxCtlr::GetInstance(), nullptr);
        ASSERT_NE(cui::CTxImportUI::GetInstance(), nullptr);
        g_run = {};
    }
    void TearDown() override
    {
        if (g_run.wizard != 0)
            TXQVIMPImportWizardCleanup(std::exchange(g_run.wizard, 0));
        qvtest::Settle(3);
        cui::CTxImportUI::DestroyInstance();
        cui::CTxCtlr::DestroyInstance();
        if (m_ownSessions)
            SetSessionManager(m_previousSessions);
        BundleFixture::TearDown();
    }

    // Starts the wizard on the source, presses Next until the host has the
    // sources (or the wizard stops moving), then closes it.
    void Run(const std::string& source, const std::string& password = std::string())
    {
        g_run.wizard = TXPubIMPImportWizard(nullptr, &AddSources, &Notify, 1, 0, nullptr, 0, false, nullptr,
                                            nullptr, &cui::CTxImportUI::StaticAuxDataReader);
        ASSERT_NE(g_run.wizard, 0u);
        Drive(source, password, [] { return g_run.added >= 0 || g_run.wizard == 0; });
        EXPECT_EQ(g_run.wizard, 0u) << "the wizard did not go";
    }

    // Walks the open wizard: the path typed, Next pressed until done() (or
    // the wizard stops moving), then Close or Cancel when it is still
    // there. Dialogs and reports are answered and kept in g_run.dialogs.
    void Drive(const std::string& source, const std::string& password, const std::function<bool()>& done,
               const char* option = nullptr)
    {
        // The library's message boxes come through the base kit's report
        // hook, which the process shares.
        SDReportHook before = SetSDReportHook([](const std::string& text, unsigned) {
            g_run.dialogs.push_back("report | " + text);
            return 1;
        });
        QTimer answer;
        answer.setInterval(25);
        QObject::connect(&answer, &QTimer::timeout, [password] { AnswerDialog(password); });
        answer.start();
        // The user types the source's path into the open page.
        QWidget* first = WizardWindow();
        ASSERT_NE(first, nullptr);
        QLineEdit* pathBox = nullptr;
        for (QLineEdit* edit : first->findChildren<QLineEdit*>())
            if (edit->isVisible())
                pathBox = edit;
        ASSERT_NE(pathBox, nullptr);
        if (option == nullptr) {
            pathBox->selectAll();
            QTest::keyClicks(pathBox, QString::fromStdString(source));
        } else {
            // Browse: the update's options follow the file chosen there (a
            // typed path leaves them all off).
            g_browse = source;
            for (QAbstractButton* button : first->findChildren<QAbstractButton*>())
                if (button->isVisible() && QString(button->text()).remove(QLatin1Char('&')).contains(QStringLiteral("Browse"))) {
                    button->click();
                    break;
                }
            qvtest::Settle(3);
        }
        // An update option the user ticks (where the chosen kind lets him).
        if (option != nullptr)
            for (QCheckBox* box : first->findChildren<QCheckBox*>())
                if (box->isVisible() && box->isEnabled() && box->text() == QString::fromLatin1(option) &&
                    !box->isChecked())
                    box->click();
        for (int step = 0; step < 12 && !done(); ++step) {
            QWidget* window = WizardWindow();
            if (window == nullptr)
                break;
            QAbstractButton* next = Button(window, "&Next >");
            if (next == nullptr)
                next = Button(window, "&Finish");
            if (next == nullptr || !next->isEnabled())
                break;
            next->click();
            qvtest::Settle(3);
        }
        if (QWidget* window = WizardWindow()) {
            QAbstractButton* close = Button(window, "&Close");
            if (close == nullptr)
                close = Button(window, "Cancel");
            if (close != nullptr) {
                close->click();
                qvtest::Settle(3);
            }
        }
        answer.stop();
        SetSDReportHook(before);
    }

    size_t Transcripts() { return Bundle().GetTranscripts().size(); }

    std::string WriteTranscript(const std::string& name, const std::string& password, bool envelope)
    {
        ptxfixture::Spec spec;
        for (uint32_t page = 1; page <= 3; ++page)
            spec.pages.push_back(ptxfixture::QaPage(page, 25, false));
        spec.password = password;
        if (envelope)
            spec.envelope = ptxfixture::MinimalPeProgram(512);
        const std::string path = P(name);
        EXPECT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, m_dir.Path())));
        return path;
    }

    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CBndSessionMgr m_sessions;
    CTXSessionMgr* m_previousSessions = nullptr;
    bool m_ownSessions = false;
};

// One transcript file through the wizard: it enters the bundle, the host
// hears 24 and 130, and the user's file is left as it was.
void ExpectImported(IngrelImport& t, const std::string& source, const std::string& password)
{
    const std::vector<uint8_t> before = ptxfixture::ReadFile(source);
    const size_t transcripts = t.Transcripts();
    t.Run(source, password);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    ASSERT_EQ(g_run.sources.size(), 1u);
    EXPECT_EQ(g_run.sources[0].strStatus, "");
    EXPECT_EQ(t.Transcripts(), transcripts + 1);
    EXPECT_EQ(g_run.notices, (std::vector<int32_t>{kTxImportNotifyHidden, kTxImportNotifyDestroyed}));
    EXPECT_EQ(ptxfixture::ReadFile(source), before);
}

TEST_F(IngrelImport, ATranscriptFileEntersTheBundle)
{
    ExpectImported(*this, WriteTranscript("plain.ptx", "", false), "");
}

TEST_F(IngrelImport, AProtectedTranscriptEntersWithoutItsPassword)
{
    ExpectImported(*this, WriteTranscript("protected.ptx", "SECRET", false), "SECRET");
    EXPECT_TRUE(std::any_of(g_run.dialogs.begin(), g_run.dialogs.end(), [](const std::string& text) {
        return text.find("Passwords will be removed") != std::string::npos;
    }));
}

TEST_F(IngrelImport, ASelfViewingTranscriptEntersTheBundle)
{
    ExpectImported(*this, WriteTranscript("selfviewing.exe", "", true), "");
}

// The host refuses a transcript the bundle has: the wizard says so with
// the host's reason, and the bundle stays as it was.
TEST_F(IngrelImport, TheSameTranscriptTwiceIsRefused)
{
    const std::string source = WriteTranscript("twice.ptx", "", false);
    ExpectImported(*this, source, "");
    const size_t transcripts = Transcripts();
    g_run = {};
    Run(source);
    ASSERT_EQ(g_run.sources.size(), 1u);
    EXPECT_EQ(g_run.sources[0].strStatus, "ADDITEMEXISTS");
    EXPECT_EQ(Transcripts(), transcripts);
    EXPECT_TRUE(std::any_of(g_run.dialogs.begin(), g_run.dialogs.end(), [](const std::string& text) {
        return text.find("already exists") != std::string::npos;
    }));
}

// "Update Transcript (from file)...": the host takes the lock and starts
// the real wizard in update mode; the new version, validated against the
// old one, replaces it in the bundle, and the lock goes with the wizard.
TEST_F(IngrelImport, UpdateFromAFileReplacesTheTranscript)
{
    ExpectImported(*this, WriteTranscript("old.ptx", "", false), "");
    ASSERT_EQ(Transcripts(), 1u);
    const std::string oldId = Bundle().GetTranscripts().begin()->first;
    const std::string newer = WriteTranscript("newer.ptx", "", false);

    cui::CTxImportUI& front = *cui::CTxImportUI::GetInstance();
    g_run = {};
    ASSERT_TRUE(front.UpdateTranscript(nullptr, CContentId(0, oldId)));
    EXPECT_TRUE(front.IsUpdateInProgress());
    ASSERT_NE(front.GetWizard(), 0u);
    Drive(newer, "", [&front] { return front.GetWizard() == 0; }, "Replace existing text with &new text");
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(front.GetWizard(), 0u);
    EXPECT_FALSE(front.IsUpdateInProgress());
    ASSERT_EQ(Transcripts(), 1u);
    EXPECT_NE(Bundle().GetTranscripts().begin()->first, oldId);
}

// A bundle package brings its transcripts into the open bundle. Off until
// the unpacked package's description reaches the open page's check and the
// host under the same path (the package step keeps it as the output path;
// both read the source path).
TEST_F(IngrelImport, DISABLED_ABundlePackageBringsItsTranscripts)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package));
    const std::vector<uint8_t> before = ptxfixture::ReadFile(package);
    const size_t transcripts = Transcripts();
    Run(package);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    EXPECT_GT(Transcripts(), transcripts);
    EXPECT_EQ(ptxfixture::ReadFile(package), before);
}

// An unpacked bundle (its description, "bundle.xml") brings its
// transcripts into the open bundle.
TEST_F(IngrelImport, ABundleDescriptionBringsItsTranscripts)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package));
    const std::string folder = P("unpacked");
    ASSERT_TRUE(qvtest::RunTool({"unzip", "-q", package, "-d", folder}).has_value());
    std::string description;
    for (const std::string& name : qvtest::FolderNames(folder))
        if (QVFC::AsciiEqualNoCase(name, "bundle.xml"))
            description = folder + "/" + name;
    ASSERT_FALSE(description.empty());
    const size_t transcripts = Transcripts();
    Run(description);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    EXPECT_GT(Transcripts(), transcripts);
}

}  // namespace
