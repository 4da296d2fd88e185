// A portable transcript format conversion under a wizard shows the import
// progress dialog; its Cancel ends the conversion with nothing kept.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"
#include "import/converters/ui/importprogress.h"
#include "import/converters/ui/textconversionui.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "util/xerr.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

// Writes the head and info sections, then a text section in which each page is 25 "number=text"
// lines closed by a page break entry. The page in the text counts from 0, so 40 pages read "page
// 0" to "page 39" whatever firstpage says.
std::string PtfWithPages(int32_t pages)
{
    std::string out = "begin=Head\r\ntype=ptf\r\nversion=1.3\r\nend=Head\r\n"
                      "begin=TranscriptInfo\r\nfirstpage=4\r\npagelen=25\r\nend=TranscriptInfo\r\nbegin=Text\r\n";
    for (int32_t p = 0; p < pages; ++p) {
        for (int32_t n = 1; n <= 25; ++n)
            out += std::to_string(n) + "=Q. Line " + std::to_string(n) + " of page " + std::to_string(p) + "?\r\n";
        out += "fmt=pb\r\n";
    }
    return out + "end=Text\r\n";
}

TEST(PtfConversionUI, ProgressAndItsCancel)
{
    qvtest::TempDir dir("qvptfprogress-");
    const std::string source = dir.Path() + "/source.ptf";
    const std::string text = PtfWithPages(40);
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    InstallTextConversionUI();
    QWidget owner;
    owner.show();
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        owner.activateWindow();
        // Waits until the activation has really happened, so each round starts from the same
        // state, with the wizard as the active window.
        ASSERT_TRUE(qvtest::WaitFor([&owner] { return QApplication::activeWindow() == &owner; }, 5000));
        bool seen = false;
        bool ownerDisabled = false;
        std::string shownFile;
        QTimer poll;
        // Runs from the events handled during Convert(), as the test itself is blocked there. The
        // owner's state must be read now, because it is enabled again at the end.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CImportProgress*>(w);
                if (progress != nullptr && progress->isVisible() && !seen) {
                    seen = true;
                    ownerDisabled = !owner.isEnabled();
                    // Calls the dialog's cancel handler directly instead of pressing its button.
                    // The conversion learns of it at its next progress update.
                    if (cancel)
                        progress->OnCancel();
                }
            }
        });
        poll.start(0);
        CTXAuxData aux;
        CPtfData data;
        CPtfToPvxConverter converter(&aux, &data);
        converter.SetWizard(&owner, 1);
        converter.SetSourceFile(source);
        // Each round has its own output, ~txik.tmp when kept and ~txic.tmp when cancelled. With a
        // shared name, the file left by the first round would make the check for a missing output
        // fail in the second.
        const std::string output = dir.Path() + "/~txi" + (cancel ? "c" : "k") + ".tmp";
        converter.SetOutputFile(output);
        XErrClear();
        const bool ok = converter.Convert();
        poll.stop();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_EQ(ok, !cancel);
        EXPECT_EQ(converter.WasCancelled(), cancel);
        if (cancel) {
            EXPECT_EQ(XErrGetCode(), "");  // nothing shown after Cancel
            EXPECT_FALSE(std::filesystem::exists(output));
        } else {
            EXPECT_EQ(converter.GetPageCount(), 40);
            EXPECT_TRUE(std::filesystem::exists(output));
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A dialog may still be listed among the top-level widgets; what counts is that none
            // is visible.
            EXPECT_FALSE(qobject_cast<CImportProgress*>(w) != nullptr && w->isVisible());
        }
    }
    // Takes the process-wide object out again, so that later tests start with no conversion
    // windows installed.
    SetTextConversionUI(nullptr);
}

}  // namespace
