#include "shell/aboutbox.h"

#include "transcript/shellservices.h"
#include "util/ui/dialoghelpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(AboutBox, ShowsTitleVersionAndAcknowledgements)
{
    SetPublisherAppName("Parvex Bundle Viewer");
    CViewerAboutBoxDlg dialog;
    int answer = 0;
    {
        CScopedModalHook hook([&](QDialog& shown) {
            EXPECT_EQ(shown.windowTitle(), "Parvex Bundle Viewer");
            EXPECT_EQ(dialog.Version()->text(), "Version: 5.5.1.149");
            EXPECT_FALSE(dialog.Rights()->text().isEmpty());
            const QStringList lines = dialog.Credits()->toPlainText().split('\n', Qt::SkipEmptyParts);
            // The product's two acknowledgements first, then each library.
            EXPECT_GT(lines.size(), 2);
            EXPECT_TRUE(lines.value(0).contains("FreeImage") && lines.value(0).contains("FIPL") &&
                        lines.value(0).contains("1.0"));
            EXPECT_TRUE(lines.value(1).contains("Independent JPEG Group"));
            for (const CLibraryCredit& credit : CViewerAboutBoxDlg::LibraryCredits()) {
                const QString line = QString::fromLatin1(credit.name) + ", under " + credit.licence;
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); }))
                    << credit.name;
            }
            EXPECT_TRUE(dialog.Credits()->isReadOnly());
            auto* picture = dynamic_cast<QLabel*>(FindChildById(&dialog, CViewerAboutBoxDlg::kIdPicture));
            EXPECT_TRUE(picture != nullptr && !picture->pixmap().isNull());
            dynamic_cast<QPushButton*>(FindChildById(&dialog, CViewerAboutBoxDlg::kIdOk))->click();
            return shown.result();
        });
        answer = dialog.DoModal();
    }
    EXPECT_EQ(answer, CViewerAboutBoxDlg::kIdOk);
    SetPublisherAppName("");
}

}  // namespace
