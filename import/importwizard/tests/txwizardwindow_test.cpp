// The sheet's window side: the last page's button text by mode, the update
// caption, dropped files and the given path leading the open page, the
// cancel and drop events, and View ASCII by page and key.
#include "import/importwizard/txwizard.h"
#include "import/importwizard/txwizpage.h"

#include "util/eventbus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

class SheetWindowWizard : public CTXImportWizard {
public:
    explicit SheetWindowWizard(int32_t mode) : CTXImportWizard(nullptr, nullptr, 0, mode) {}
    ~SheetWindowWizard() override
    {
        DestroyWindow();
    }
    bool BuildPages() override
    {
        for (int id : {kIddTxOpen, kIddTxLayout, kIddTxSummary}) {
            pages.push_back(std::make_unique<CTXWizPage>(id));
            AddPage(pages.back().get());
        }
        TxImportPageIndices() = STXPageIndices();
        TxImportPageIndices().open = 0;
        SetOpenPagePathAccess([this] { return pathBox; }, [this](const std::string& p) { pathBox = p; });
        SetTextViewer([this](const std::string& path) {
            viewed.push_back(path);
            return true;
        });
        return true;
    }
    std::vector<std::unique_ptr<CTXWizPage>> pages;
    std::string pathBox;
    std::vector<std::string> viewed;
};

// Refuses drops (or only listens) on the wizard's events.
class DropListener : public CEventConsumer {
public:
    explicit DropListener(bool refuse) : m_refuse(refuse)
    {
        Subscribe(kImpWizEventType, kImpWizEventDrop);
        Subscribe(kImpWizEventType, kImpWizEventCancel);
    }
    std::string ConsumerName() const override { return "DropListener"; }
    void Consume(CDrxEvent* event) override
    {
        codes.push_back(event->GetCode());
        if (m_refuse && event->GetCode() == kImpWizEventDrop)
            throw CPvxEventException{"no"};
    }
    std::vector<int32_t> codes;

private:
    bool m_refuse;
};

TEST(ImportSheetWindow, FinishTextAndCaptionByMode)
{
    {
        SheetWindowWizard wizard(CTXImportWizard::kModeImport);
        ASSERT_TRUE(wizard.Create());
        EXPECT_EQ(wizard.GetFinishText(), "<< &Again");
        EXPECT_EQ(wizard.GetKeyName(), "ImportWiz");
        EXPECT_STREQ(wizard.m_aux.szTitle.c_str(), "Transcript");
        EXPECT_NE(wizard.windowTitle().toStdString(), "Update Transcript");
    }
    {
        SheetWindowWizard wizard(CTXImportWizard::kModeUpdate);
        ASSERT_TRUE(wizard.Create());
        EXPECT_EQ(wizard.GetFinishText(), "Close");
        EXPECT_EQ(wizard.windowTitle().toStdString(), "Update Transcript");
    }
}

// A drop goes back to the open page, puts the first file in its box as
// named (a lower-cased path would name another file here) and presses Next; a receiver that refuses the drop stops it.
TEST(ImportSheetWindow, DroppedFilesAndTheGivenPath)
{
    SheetWindowWizard wizard(CTXImportWizard::kModeImport);
    ASSERT_TRUE(wizard.Create());
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    {
        DropListener listener(false);
        wizard.OnDropFiles({"/Data/Depo One.TXT", "/data/second.txt"});
        EXPECT_EQ(listener.codes, std::vector<int32_t>{kImpWizEventDrop});
    }
    EXPECT_EQ(wizard.pathBox, "/Data/Depo One.TXT");
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_FALSE(wizard.HasDroppedFiles());
    {
        DropListener refuse(true);
        wizard.pathBox.clear();
        wizard.OnDropFiles({"/data/other.txt"});
        EXPECT_TRUE(wizard.pathBox.empty());
        EXPECT_EQ(wizard.GetCurrentIndex(), 1);
        EXPECT_FALSE(wizard.HasDroppedFiles());
    }
    // A long path is taken whole, not cut to another file's name.
    const std::string longPath = "/data/" + std::string(300, 'd') + "/depo.txt";
    wizard.OnDropFiles({longPath});
    EXPECT_EQ(wizard.pathBox, longPath);

    wizard.m_strGivenPath = "/Given/Path.PTX";
    wizard.UseGivenPath();
    EXPECT_EQ(wizard.pathBox, "/Given/Path.PTX");
    EXPECT_TRUE(wizard.m_strGivenPath.empty());
}

TEST(ImportSheetWindow, CancelFiresItsEvent)
{
    SheetWindowWizard wizard(CTXImportWizard::kModeImport);
    ASSERT_TRUE(wizard.Create());
    DropListener listener(true);
    wizard.SendCommand(kIdWizCancel);
    EXPECT_EQ(listener.codes, std::vector<int32_t>{kImpWizEventCancel});
    EXPECT_TRUE(wizard.IsWindowDestroyed());
}

// View ASCII: the current source after the open page; on the open page its
// box when the text ends in a three-letter extension; nothing while the
// button is hidden. F2 and Alt+V are the same command.
TEST(ImportSheetWindow, ViewAsciiByPageAndKey)
{
    SheetWindowWizard wizard(CTXImportWizard::kModeImport);
    ASSERT_TRUE(wizard.Create());
    QWidget* button = wizard.GetViewAsciiButton();
    ASSERT_NE(button, nullptr);
    button->hide();
    wizard.pathBox = "/data/a.txt";
    wizard.ViewAscii();
    EXPECT_TRUE(wizard.viewed.empty());

    button->show();
    wizard.ViewAscii();
    wizard.pathBox = "/data/readme";
    wizard.ViewAscii();
    wizard.pathBox = "a.tx";  // four characters: too short
    wizard.ViewAscii();
    EXPECT_EQ(wizard.viewed, std::vector<std::string>{"/data/a.txt"});

    ASSERT_TRUE(wizard.Next());
    wizard.m_strSourcePath = "/data/current.txt";
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(wizard.PreTranslateMessage(&wizard, &f2));
    QKeyEvent altV(QEvent::KeyPress, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(wizard.PreTranslateMessage(&wizard, &altV));
    EXPECT_EQ(wizard.viewed,
              (std::vector<std::string>{"/data/a.txt", "/data/current.txt", "/data/current.txt"}));

    QKeyEvent altB(QEvent::KeyPress, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(wizard.PreTranslateMessage(&wizard, &altB));
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    QKeyEvent altN(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(wizard.PreTranslateMessage(&wizard, &altN));
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
}

}  // namespace
