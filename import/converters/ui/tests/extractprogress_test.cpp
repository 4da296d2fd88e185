// An exchange package's extraction with the installed progress window: a
// dialog owned by the reader's owner window, captioned as the extraction
// says, that shows the member being unpacked and is gone afterwards.
#include "import/converters/converters.h"
#include "import/converters/ui/extractprogress.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/xerr.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What the window showed while each member was unpacked.
struct SSeen {
    QWidget* parent = nullptr;
    QString title;
    QStringList labels;
    // Minus one matches none of the expected values, so a window without a progress bar fails the
    // checks.
    int maximum = -1;
    int value = -1;
};

// Copies what the window shows into plain values, because the window is gone by the time the test
// compares them. The texts of all labels are kept, so a check can look for a line without knowing
// which label holds it.
SSeen Look(QDialog* window)
{
    SSeen seen;
    seen.parent = window->parentWidget();
    seen.title = window->windowTitle();
    for (QLabel* label : window->findChildren<QLabel*>())
        seen.labels << label->text();
    if (auto* bar = window->findChild<QProgressBar*>()) {
        seen.maximum = bar->maximum();
        seen.value = bar->value();
    }
    return seen;
}

class WatchedProgress : public CExtractProgressUI {
public:
    // The base class goes first so that the labels already carry the new detail when Look reads
    // them. Other details are passed over, which leaves one entry for each unpacked member.
    void SetDetail(const std::string& detail) override
    {
        CExtractProgressUI::SetDetail(detail);
        if (detail.find("Uncompressing file") != std::string::npos && Window() != nullptr)
            seen.push_back(Look(Window()));
    }
    std::vector<SSeen> seen;
};

}  // namespace

TEST(ExtractProgressUI, OwnedByTheWizardWindowAndClosedAfterwards)
{
    if (!qvtest::ToolOrSkip("zip"))
        return;
    qvtest::TempDir dir("qvextractui-");
    qvtest::WriteText(dir.Path() + "/transcript.txt", "  1  Q. Hello?\r\n");
    qvtest::WriteText(dir.Path() + "/exhibits.xml", "<a/>");
    const std::string zipPath = dir.Path() + "/a.zip";
    // The shell gets the folder as $0 and the archive as $1, so neither path has to be escaped
    // inside the script. The checks on seen[0] and seen[1] rely on the order in which the members
    // are named here.
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q \"$1\" transcript.txt exhibits.xml", dir.Path(),
                                 zipPath}));
    const std::string package = dir.Path() + "/p.qef";
    // The package is a text header stating the file count, a 0x1a byte, then the raw zip bytes.
    qvtest::WriteText(package, "QEF\r\n<NumberOfFiles>2</NumberOfFiles>\r\n\x1a" + qvtest::ReadText(zipPath));
    const std::string folder = dir.Path() + "/out";
    std::filesystem::create_directories(folder);

    QWidget wizard;
    wizard.show();
    QWidget other;
    other.show();
    other.activateWindow();  // another top-level window is active
    WatchedProgress progress;
    SetExtractProgress(&progress);
    CLPFile reader;
    reader.SetOwner(&wizard);
    int32_t count = 0;
    const bool extracted = reader.Extract(package, folder, count);
    // Uninstalled before the next assertion, because progress is a local and a failing ASSERT
    // leaves the function at once.
    SetExtractProgress(nullptr);
    ASSERT_TRUE(extracted) << XErrGetCode();
    EXPECT_EQ(count, 2);
    ASSERT_EQ(progress.seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress.seen[i].parent, &wizard);
        EXPECT_EQ(progress.seen[i].title, "Extracting Qef...");
        EXPECT_TRUE(progress.seen[i].labels.contains("  Unzipping files..."));
        EXPECT_EQ(progress.seen[i].maximum, 2);
        // The bar counts the member in hand too: 1 of 2 during the first, 2 of 2 during the
        // second.
        EXPECT_EQ(progress.seen[i].value, int(i + 1));
    }
    EXPECT_TRUE(progress.seen[0].labels.contains("  Uncompressing file 'transcript.txt'..."));
    EXPECT_TRUE(progress.seen[1].labels.contains("  Uncompressing file 'exhibits.xml'..."));
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(wizard.findChildren<QDialog*>().isEmpty());
}
