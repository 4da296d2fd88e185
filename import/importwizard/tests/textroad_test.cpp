// A plain-text source through the case-edition wizard's own pages, with the
// fake converters writing real transcript files: the layout page measures
// it, Next converts it, the confirmation page previews the file, the
// repaginate page writes a repaginated transcript that the second
// confirmation page previews, and the properties page comes next.
#include "import/importwizard/previewtx.h"
#include "import/importwizard/qvtxopenpage.h"
#include "import/importwizard/qvtxwiz.h"
#include "import/importwizard/txlayoutpage.h"
#include "import/importwizard/txlengthpage.h"
#include "import/importwizard/txrepaginatepage.h"

#include "base/sdexception.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/impwiz/fakeconverters.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The fakes, with a repaginator that writes the converted transcript's
// lines again at the record's page length and first page.
class RepaginatingFakes : public impwiz::ScopedFakeConverters {
public:
    bool RepaginateTranscript(const std::string& source, const std::string& output, STXRepaginateRecord& record,
                              STXRepaginateResult& result) override
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(source);
        if (file == nullptr)
            return false;
        std::vector<std::string> lines;
        for (uint32_t p = 0; p < file->GetPageCount(); ++p)
            if (CTranscriptPage* page = file->GetPage(p))
                for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext())
                    lines.emplace_back(line->GetTextView());
        if (record.nFirstPage == 0)
            record.nFirstPage = int32_t(file->GetPageNumber(0));
        (void)sessions.CloseSession(file);
        CTXAuxData aux;
        if (!impwiz::WriteTranscript(output, lines, record.nTargetLinesPerPage, record.nFirstPage, aux))
            return false;
        result.nLinesPerPage = record.nTargetLinesPerPage;
        result.nFirstPage = record.nFirstPage;
        ++runs;
        return true;
    }
    int runs = 0;
};

class TextRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\TextRoadTest"));
        m_oldSessions = SetSessionManager(&sessions);
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned) {
            shown.push_back(text);
            return kIdOk;
        });
    }
    void TearDown() override
    {
        SetSDReportHook(m_oldHook);
        SetSessionManager(m_oldSessions);
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    static void Check(const CWizPage* page, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(page->GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        if (!button->isChecked())
            button->click();
    }

    qvtest::TempDir dir;
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", dir.Path().c_str()};
    qvtest::ScopedEnv tmp{"TMPDIR", (dir.Path() + "/").c_str()};
    CTXSessionMgr sessions;
    std::vector<std::string> shown;
    // Dialogs the run opens (the open page's notices) are accepted.
    std::vector<std::string> dialogs;
    CScopedModalHook modal{[this](QDialog& dialog) {
        dialogs.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Accepted);
    }};

private:
    CTXSessionMgr* m_oldSessions = nullptr;
    SDReportHook m_oldHook;
};

TEST_F(TextRoadTest, PlainTextThroughLayoutConfirmationAndRepagination)
{
    RepaginatingFakes fakes;
    fakes.preParsedLinesPerPage = 25;
    std::string text;
    for (int i = 1; i <= 75; ++i)
        text += "Q.  Question number " + std::to_string(i) + "?\r\n";
    // Capitals in the folder and name: the wizard reads the file as named.
    const std::string folder = "/tmp/QvTextRoad-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder()
        {
            std::remove((path + "/Deposition One.TXT").c_str());
            ::rmdir(path.c_str());
        }
    } removeFolder{folder};
    const std::string source = folder + "/Deposition One.TXT";
    qvtest::WriteText(source, text);

    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, CTXImportWizard::kModeImport, 0, false,
                          std::string());
    ASSERT_TRUE(wizard.Create());
    const STXPageIndices& ix = TxImportPageIndices();
    wizard.m_strGivenPath = source;
    wizard.UseGivenPath();
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.layout) << (shown.empty() ? "" : shown.back());
    auto* layout = dynamic_cast<CTXLayoutPage*>(wizard.GetCurrentPage());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(layout->GetDlgItem(kIdLayoutLines))->currentText(), QString("25"));

    ASSERT_EQ(wizard.m_sources.size(), 1u);
    ASSERT_EQ(wizard.m_sources.front().strSourcePath, source);
    ASSERT_TRUE(wizard.Next()) << (shown.empty() ? "" : shown.back());
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.confirm);
    auto* confirm = dynamic_cast<CTXLengthPage*>(wizard.GetCurrentPage());
    ASSERT_NE(confirm, nullptr);
    ASSERT_FALSE(wizard.m_strConvertedPath.empty());
    CTXFile* shownFile = confirm->GetPreview()->GetTranscript();
    ASSERT_NE(shownFile, nullptr);
    EXPECT_EQ(shownFile->GetPageCount(), 3u);
    EXPECT_EQ(confirm->GetPreviewFrame()->GetLinesPerPage(), 25);
    EXPECT_EQ(confirm->GetPreviewFrame()->GetFirstPageNumber(), 1);

    Check(confirm, kIdConfirmRepaginate);
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.repaginate);
    // The converted file is free again for the repaginator and the clean-up.
    EXPECT_EQ(confirm->GetPreview()->GetTranscript(), nullptr);
    CWizPage* repaginate = wizard.GetCurrentPage();
    Check(repaginate, kIdRepReformat);
    auto* lines = qobject_cast<QComboBox*>(repaginate->GetDlgItem(kIdRepLines));
    lines->setCurrentIndex(lines->findText("30"));
    Check(repaginate, kIdRepSetFirstPage);
    repaginate->GetDlgItem(kIdRepFirstPage)->setProperty("text", QString("101"));
    ASSERT_TRUE(wizard.Next()) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(fakes.runs, 1);
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.confirm2);
    auto* confirm2 = dynamic_cast<CTXLengthPage*>(wizard.GetCurrentPage());
    ASSERT_NE(confirm2, nullptr);
    CTXFile* repaginated = confirm2->GetPreview()->GetTranscript();
    ASSERT_NE(repaginated, nullptr);
    EXPECT_EQ(repaginated->GetPageCount(), 3u);  // 75 lines at 30 a page
    EXPECT_EQ(repaginated->GetPageNumber(0), 101u);
    EXPECT_EQ(confirm2->GetPreviewFrame()->GetFirstPageNumber(), 101);
    EXPECT_EQ(confirm2->GetPreviewFrame()->GetLinesPerPage(), 30);

    const std::string repaginatedPath = wizard.m_strRepaginatedPath;
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.GetCurrentIndex(), ix.properties);
    EXPECT_TRUE(qvtest::Exists(repaginatedPath));
    EXPECT_TRUE(qvtest::Exists(source));
    EXPECT_EQ(qvtest::ReadText(source), text);  // the user's file untouched
}

// Alt+N on the open page of a plain text: the step shows the unsigned
// notice, and Qt may deliver the key press that follows the shortcut
// override while that box runs, or afterwards to the path box the wizard
// left behind (the window's focus control while the box had the focus).
// Neither lands: the path and the source list stay, a layout page left
// without a source says why, and an Alt+N handed to the hidden box is the
// frame's Next.
TEST_F(TextRoadTest, AltNOverANoticeTypesNothingAndEveryRefusalSaysWhy)
{
    impwiz::ScopedFakeConverters fakes;
    fakes.preParsedLinesPerPage = 25;
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += "Q.  Question number " + std::to_string(i) + "?\r\n";
    const std::string source = dir.Path() + "/deposition.txt";
    qvtest::WriteText(source, text);

    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, CTXImportWizard::kModeImport, 0, false,
                          std::string());
    ASSERT_TRUE(wizard.Create());
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    auto* open = dynamic_cast<CQvTxOpenPage*>(wizard.GetCurrentPage());
    ASSERT_NE(open, nullptr);
    QLineEdit* path = open->GetPathEdit();
    path->setFocus();
    path->selectAll();
    QTest::keyClicks(path, QString::fromStdString(source));
    ASSERT_EQ(path->text().toStdString(), source);

    auto altN = [](QEvent::Type type) { return QKeyEvent(type, Qt::Key_N, Qt::AltModifier, QStringLiteral("n")); };
    int notices = 0;
    CScopedModalHook answer{[&](QDialog& dialog) {
        ++notices;
        dialogs.push_back(dialog.windowTitle().toStdString());
        // The press that follows the override, delivered while the box runs.
        QKeyEvent press = altN(QEvent::KeyPress);
        QApplication::sendEvent(path, &press);
        return int(QDialog::Accepted);
    }};
    // As Qt delivers a key with a modifier: the shortcut override first (the
    // wizard's keys are taken there), then the press and the release.
    QKeyEvent override = altN(QEvent::ShortcutOverride);
    QApplication::sendEvent(path, &override);
    EXPECT_TRUE(override.isAccepted());
    QKeyEvent press = altN(QEvent::KeyPress);
    QApplication::sendEvent(path, &press);
    QKeyEvent release = altN(QEvent::KeyRelease);
    QApplication::sendEvent(path, &release);
    qvtest::Settle();

    const STXPageIndices& ix = TxImportPageIndices();
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.layout) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(path->text().toStdString(), source);
    ASSERT_EQ(wizard.m_sources.size(), 1u);
    EXPECT_EQ(wizard.m_sources.front().strSourcePath, source);
    // The window's focus is on the page it shows, not the one it left.
    ASSERT_NE(wizard.focusWidget(), nullptr);
    EXPECT_TRUE(wizard.focusWidget()->isVisible());

    // A key Qt hands the hidden path box (as it does when the box had the
    // focus while the page changed) types nothing there.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(path, &key);
    }
    EXPECT_EQ(path->text().toStdString(), source);
    // Nor does a change to the box made out of sight empty the list.
    emit path->textEdited(QStringLiteral("elsewhere.txt"));
    ASSERT_EQ(wizard.m_sources.size(), 1u);

    // A layout page left without a source refuses Next and says why.
    const auto kept = wizard.m_sources;
    wizard.m_sources.clear();
    shown.clear();
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.GetCurrentIndex(), ix.layout);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("There is no transcript file to import"), std::string::npos) << shown[0];

    // With its source back, Alt+N handed to that hidden box (the
    // application without a focus control, the window not yet active again)
    // is the frame's key: it converts, and nothing is typed.
    wizard.m_sources = kept;
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key = altN(type);
        QApplication::sendEvent(path, &key);
    }
    qvtest::Settle();
    EXPECT_EQ(wizard.GetCurrentIndex(), ix.confirm) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(path->text().toStdString(), source);
    EXPECT_FALSE(wizard.m_strConvertedPath.empty());
    EXPECT_EQ(qvtest::ReadText(source), text);
}

}  // namespace
