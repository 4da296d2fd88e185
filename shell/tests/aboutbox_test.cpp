/*
 * Runs the About box under a modal hook that reads its controls and presses OK, and checks
 * separately that the licence file of the source tree is complete. The hook does its checks inside
 * DoModal, and what it returns becomes DoModal's answer. The second test needs no dialog: it reads
 * the file named by QV_LICENSE_FILE line by line.
 */
#include "shell/aboutbox.h"

#include "transcript/shellservices.h"
#include "util/ui/dialoghelpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(AboutBox, ShowsTitleVersionAndAcknowledgements)
{
    // The name is shared by the whole program, so it is set before the dialog is built and
    // replaced again at the end of the test.
    SetPublisherAppName("Parvex Bundle Viewer");
    CViewerAboutBoxDlg dialog;
    int answer = 0;
    {
        // The checks in here are EXPECT and not ASSERT: a failing ASSERT returns without a value,
        // which a lambda returning int cannot do.
        CScopedModalHook hook([&](QDialog& shown) {
            EXPECT_EQ(shown.windowTitle(), "Parvex Bundle Viewer");
            EXPECT_EQ(dialog.Version()->text(), "Version: 5.5.1.149");
            // The program's own licence, not a reservation of rights it
            // cannot make over the AGPL libraries it links.
            EXPECT_EQ(dialog.Rights()->text(), "Copyright (C) Quovella. Licensed under the GNU AGPL, version 3 or later.");
            EXPECT_TRUE(dialog.Credits()->toPlainText().contains(
                "under the terms of the GNU Affero General Public License as published by the Free Software "
                "Foundation, either version 3 of the License, or (at your option) any later version"));
            const QStringList lines = dialog.Credits()->toPlainText().split('\n', Qt::SkipEmptyParts);
            // The product's two acknowledgements first, then each library.
            EXPECT_GT(lines.size(), 2);
            // value() gives an empty string past the end, so a short text fails these checks
            // instead of reading out of range.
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

// The licence About names is the one the source tree carries, whole.
TEST(AboutBox, TheSourceTreeCarriesTheAgplText)
{
    std::ifstream file(QV_LICENSE_FILE);
    ASSERT_TRUE(file.good()) << QV_LICENSE_FILE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 600u);
    EXPECT_EQ(lines[0], "                    GNU AFFERO GENERAL PUBLIC LICENSE");
    EXPECT_EQ(lines[1], "                       Version 3, 19 November 2007");
    // Whole lines are compared, leading spaces included. The last heading closes the terms, so a
    // file cut short before it fails here.
    for (const char* heading : {"  0. Definitions.", "  13. Remote Network Interaction; Use with the GNU General Public License.",
                                "  17. Interpretation of Sections 15 and 16.", "                     END OF TERMS AND CONDITIONS"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), heading), lines.end()) << heading;
}

}  // namespace
