// Saving a transcript in another form through the program: the start-up
// that quorant runs on the sample package, the deposition opened from the
// tree, then File > Save As > Transcript > RTF... (the save-as dialog with
// its types and options panel) and the RTF read back by unrtf; and
// ASCII... with a style preset chosen in the panel; then the RTF laid out
// by LibreOffice, whose page:line citations must be the text save's; and
// XML..., checked by xmllint against the definition saved beside it. The
// last RTF... opens where the first RTF went, with the transcript's name,
// and the settings store keeps that folder (read with sqlite3).
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundlebuild/savetxas.h"
#include "bundlebuild/ui/txsaveasdlg.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "util/nativepath.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"
#include "txcontrol/txwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

constexpr int kCmdSaveAsParvex = 33017;
constexpr int kCmdSaveAsText = 33018;
constexpr int kCmdSaveAsRtf = 33019;
constexpr int kCmdSaveAsXml = 33020;

// Page (from 1) and line number to the text cited there, blanks folded.
using Citations = std::map<std::pair<int, int>, std::string>;

std::string Folded(const std::string& text)
{
    std::istringstream words(text);
    std::string word, out;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The text save: a line of five digits opens a page, "%3u   text" is a
// numbered line, an indented line without number continues the one before.
Citations TextSaveCitations(const std::string& text)
{
    Citations out;
    std::istringstream lines(text);
    std::string line;
    int page = 0;
    const std::regex pageLine("^[0-9]{5}\r?$"), numbered("^ *([0-9]+)   (.*?)\r?$");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, pageLine))
            ++page;
        else if (std::regex_match(line, m, numbered))
            out[{page, std::stoi(m[1])}] = Folded(m[2]);
    }
    return out;
}

// pdftotext's layout of the converted RTF: pages end in a form feed; a line
// starting with a number is numbered, the header's page number (a line of
// numbers only) is not a citation.
Citations PdfCitations(const std::string& layout)
{
    Citations out;
    int page = 1;
    const std::regex numbered("^ *([0-9]+)(?: +(.*))?$"), header("^ *[0-9]+ +[0-9]+ *$");
    std::smatch m;
    size_t start = 0;
    while (start < layout.size()) {
        size_t end = layout.find('\n', start);
        if (end == std::string::npos)
            end = layout.size();
        std::string line = layout.substr(start, end - start);
        start = end + 1;
        for (; !line.empty() && line[0] == '\f'; line.erase(0, 1))
            ++page;
        if (std::regex_match(line, header) || !std::regex_match(line, m, numbered))
            continue;
        out[{page, std::stoi(m[1])}] = Folded(m[2]);
    }
    return out;
}

}  // namespace

TEST(ProgramTranscriptSaveAs, RtfAndTextFromTheMenu)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvtxsaveas-"};
    const mode_t mask = ::umask(0);
    ::umask(mask);

    std::vector<std::string> boxes;
    std::function<int(CTranscriptSaveAsDlg&)> onSaveAs;
    int saveDialogs = 0;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* saveAs = dynamic_cast<CTranscriptSaveAsDlg*>(&dialog)) {
            ++saveDialogs;
            return onSaveAs ? onSaveAs(*saveAs) : int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    ASSERT_TRUE(qvprogramtest::OpenFirstTranscript(*frame));
    ASSERT_NE(FindTranscriptWindow(frame->GetActivePage()), nullptr);

    // RTF...: the dialog starts at the rich-text type with its title; the
    // options panel is off for it.
    const std::string outFolder = home.Path() + "/Out";
    ASSERT_EQ(mkdir(outFolder.c_str(), 0700), 0);
    const std::string rtf = outFolder + "/deposition.rtf";
    QString offeredName;
    onSaveAs = [&](CTranscriptSaveAsDlg& d) {
        EXPECT_NE(d.directory().absolutePath().toStdString(), outFolder);
        if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            offeredName = name->text();
        EXPECT_EQ(d.windowTitle().toStdString(), "Save As Rich Text");
        EXPECT_EQ(d.selectedNameFilter().toStdString(), "Rich Text File(*.rtf)");
        EXPECT_FALSE(d.PresetList()->isEnabled());
        d.selectFile(QString::fromStdString(rtf));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveAsRtf));
    qvtest::Settle(3);
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_TRUE(qvtest::Exists(rtf));
    const std::string document = qvtest::ReadText(rtf);
    EXPECT_EQ(document.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_THAT(document, HasSubstr("\\pgnstart"));
    EXPECT_THAT(document, HasSubstr("\\page\r\n"));
    if (qvtest::ToolOrSkip("unrtf")) {
        const auto text = qvtest::RunToolText({"unrtf", "--text", rtf});
        ASSERT_TRUE(text);
        EXPECT_GT(text->size(), 200u);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // ASCII...: "Summation" chosen in the panel pads page numbers to five
    // digits in the file written.
    const std::string txt = home.Path() + "/deposition.txt";
    onSaveAs = [&](CTranscriptSaveAsDlg& d) {
        EXPECT_TRUE(d.PresetList()->isEnabled());
        d.PresetList()->setCurrentIndex(4);
        d.selectFile(QString::fromStdString(txt));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveAsText));
    qvtest::Settle(3);
    EXPECT_EQ(saveDialogs, 2);
    ASSERT_TRUE(qvtest::Exists(txt));
    EXPECT_EQ(CSaveTXAsSettings::Values().ZeroPadSize, 5);
    EXPECT_THAT(qvtest::ReadText(txt), ::testing::ContainsRegex("0000[1-9]"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // XML...: the document and its definition beside it, which xmllint
    // checks it against.
    const std::string xml = home.Path() + "/deposition.xml";
    onSaveAs = [&](CTranscriptSaveAsDlg& d) {
        d.selectFile(QString::fromStdString(xml));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveAsXml));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(xml));
    EXPECT_TRUE(qvtest::Exists(home.Path() + "/trnx2001_02_12.dtd"));
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--valid", "--noout", "--nonet", xml}).has_value());
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Parvex...: the transcript file itself. Every file saved is a new file
    // of the user's, 0666 less the umask, whatever it was written from: a
    // protected transcript is read through a private copy of ours, 0600,
    // and so here is the bundle's own file.
    CContentId transcriptId;
    ASSERT_TRUE(frame->GetActiveTranscriptId(transcriptId));
    const std::string working =
        NativePath(StoredPath(CBundleManager::GetInstance()->GetTranscriptFilePath(transcriptId))).native();
    ASSERT_EQ(::chmod(working.c_str(), 0600), 0) << working;
    const std::string ptx = home.Path() + "/deposition.ptx";
    onSaveAs = [&](CTranscriptSaveAsDlg& d) {
        d.selectFile(QString::fromStdString(ptx));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveAsParvex));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(ptx));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    for (const std::string& saved : {rtf, txt, xml, ptx}) {
        SCOPED_TRACE(saved);
        struct stat st {};
        ASSERT_EQ(::stat(saved.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }

    // A word processor cites the RTF as the text save does: page for page,
    // every transcript line under its own number, text after a break in a
    // line under none.
    if (qvtest::ToolOrSkip("soffice") && qvtest::ToolOrSkip("pdftotext")) {
        const auto converted =
            qvtest::RunToolText({"soffice", "-env:UserInstallation=file://" + home.Path() + "/lo", "--headless",
                                 "--convert-to", "pdf", "--outdir", home.Path(), rtf});
        ASSERT_TRUE(converted);
        const auto layout = qvtest::RunToolText({"pdftotext", "-layout", home.Path() + "/deposition.pdf", "-"});
        ASSERT_TRUE(layout);
        const Citations fromText = TextSaveCitations(qvtest::ReadText(txt));
        const Citations fromRtf = PdfCitations(*layout);
        ASSERT_GT(fromText.size(), 250u);
        // A document cannot end in a table: after a last line that holds a
        // break, LibreOffice adds an empty paragraph and numbers it. Nothing
        // else may be numbered that the text save does not number.
        const int lastPage = fromText.rbegin()->first.first;
        for (const auto& [place, line] : fromRtf) {
            if (fromText.count(place) == 0) {
                EXPECT_TRUE(place.first == lastPage && line.empty())
                    << place.first << ":" << place.second << " \"" << line << "\"";
            }
        }
        int shown = 0;
        for (const auto& [place, line] : fromText) {
            const auto found = fromRtf.find(place);
            const std::string got = found == fromRtf.end() ? "(none)" : found->second;
            if (got != line && shown++ < 5)
                ADD_FAILURE() << place.first << ":" << place.second << " is \"" << got << "\", not \"" << line << "\"";
        }
    }

    // RTF... again: where the last RTF went, the same name offered.
    EXPECT_FALSE(offeredName.isEmpty());
    QString openedIn;
    QString offeredAgain;
    onSaveAs = [&](CTranscriptSaveAsDlg& d) {
        openedIn = d.directory().absolutePath();
        if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            offeredAgain = name->text();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveAsRtf));
    qvtest::Settle(3);
    EXPECT_EQ(openedIn.toStdString(), outFolder);
    EXPECT_EQ(offeredAgain, offeredName);
    if (qvtest::ToolOrSkip("sqlite3")) {
        const auto stored = qvtest::RunToolText(
            {"sqlite3", home.Path() + "/registry/HKCU.sqlite",
             "SELECT CAST(v.data AS TEXT) FROM vals v JOIN keys k ON v.key = k.id "
             "WHERE k.name = 'FileDialogFolders' AND v.name = 'rtf'"});
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, outFolder + "\n");
    }

    EXPECT_EQ(program.App().ExitInstance(), 0);
}
