// "Update Transcript (from file)..." through the program and the real
// import wizard of libingrel.so with a source of each kind the converters
// take: a Timaro text with its video marks, a Summation file with notes,
// Devido and case-edition XML, and the portable transcript format, an
// exchange package and a Sanction transcript database written by the
// program's own case exports from the transcript being updated. Each is
// picked with Browse, walked to the end and converted; the transcript read
// back from the bundle holds the source's text, and the user's file is left
// as it was.
//
// Then the same update from a reporter's text by the keyboard alone.
//
// The log's shut-down is final for a process: CTest runs each case in a
// process of its own.
#include "publisher/tests/txupdateprogram.h"

#include "base/caughtexception.h"
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/exports/caseexportptf.h"
#include "bundlebuild/exports/caseexportqef.h"
#include "transcript/txxml.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvprogramtest::CTxUpdateProgram;
using qvprogramtest::SReadLine;

// What the new transcript must hold: the texts given, in this order (each
// within a line of its own); the updated transcript's own lines, pages and
// numbers as they were; or the words of those lines in their order (a
// source laid out again on the way).
enum class EExpect { kTexts, kSameLines, kSameTexts };

// A source made for one case: its path, what the new transcript holds,
// and a text its video synchronisation in the bundle must hold, if any.
struct SSource {
    std::string path;
    std::vector<std::string> texts;
    EExpect expect = EExpect::kTexts;
    std::string video;
};

struct SKindCase {
    const char* name;
    std::function<SSource(CTxUpdateProgram&)> make;
};

// A case export of the transcript being updated; false with the reason
// when the export raised.
bool Export(CPubCaseExportBase&& exporter, CTxUpdateProgram& program, const std::string& path)
{
    try {
        exporter.ExportFromBundle(path, program.bundle, program.target);
    } catch (CCaseExportException* caught) {
        const auto error = TakeException(caught);
        ADD_FAILURE() << "export to " << path << ": " << error->GetUserString();
        return false;
    }
    return qvtest::Exists(path);
}

std::string Numbered(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Two pages of 25 lines as a reporter's software prints them, each line
// led by its time of day, the clip's name in a mark before the first page.
SSource TimaroText(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.pts", {}, EExpect::kTexts, {}};
    source.video = "clip01.mpg";
    std::string text = "MPEGSTARTPOINTS:clip01.mpg: 0 0^0^0;\r\n[clip01.mpg]\r\n";
    for (int page = 1; page <= 2; ++page) {
        for (int n = 1; n <= 25; ++n) {
            const std::string line = Numbered("Timaro line %d of page %d.", n, page);
            text += Numbered("10:%02d:%02d ", page + 10, n + 10) + Numbered("%4d  ", n) + line + "\r\n";
            source.texts.push_back(line);
        }
        text += Numbered("\r\n                  Page %d\r\n\f", page);
    }
    qvtest::WriteText(source.path, text);
    return source;
}

// A Summation file: a note on the first page's lines, the transcript as a
// numbered text of two pages.
SSource SummationFile(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.trn", {}, EExpect::kTexts, {}};
    std::string transcript;
    for (int page = 1; page <= 2; ++page) {
        for (int n = 1; n <= 25; ++n) {
            const std::string line = Numbered("Summation line %d of page %d.", n, page);
            transcript += Numbered("%4d  ", n) + line + "\r\n";
            source.texts.push_back(line);
        }
        transcript += Numbered("\r\n                  Page %d\r\n\f", page);
    }
    qvtest::WriteText(source.path, "<SumTrn>\r\n"
                                   "<Transcript Info>\r\n"
                                   "<Source_Loc>C:\\cases\\vell.trn</Source_loc>\r\n"
                                   "</Transcript Info>\r\n"
                                   "<Transcript_Description>Vell deposition</Transcript_Description>\r\n"
                                   "<Notes>\r\n"
                                   "<Note Range=\"1:5,1:7\" TOE=\"0\">\r\n"
                                   "<Issues><Issue>Damages</Issue></Issues>\r\n"
                                   "<Text>\r\nThe witness names the carrier.</Text>\r\n"
                                   "</Note>\r\n"
                                   "</Notes>\r\n"
                                   "<Transcript>\r\n" +
                                       transcript +
                                       "</Transcript>\r\n"
                                       "</SumTrn>\r\n");
    return source;
}

// The Transcript element's body as the program's own transcript XML has
// it: Layout pages of Line elements that refer to Spans of the Text.
std::string BinderBody(int pages, int lines, std::vector<std::string>& texts)
{
    std::string layout, spans;
    int span = 0;
    for (int page = 0; page < pages; ++page) {
        layout += Numbered("<Page ID=\"Page%d\" Number=\"%d\">\n", page, page + 1);
        for (int row = 0; row < lines; ++row) {
            const std::string text = Numbered("Devido line %d of page %d.", row + 1, page + 1);
            layout += "<Line ID=\"" + CTXToXML::LineId(uint32_t(page), row) + "\"" +
                      Numbered(" Number=\"%d\"><SpanRef IDREF=\"Span%d\"/></Line>\n", row + 1, ++span);
            spans += Numbered("<Span ID=\"Span%d\">", span) + text + "</Span>\n";
            texts.push_back(text);
        }
        layout += "</Page>\n";
    }
    return "<Body>\n<Layout>\n" + layout + "</Layout>\n<Text>\n" + spans + "</Text>\n</Body>\n";
}

SSource DevidoXml(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.xml", {}, EExpect::kTexts, {}};
    const std::string body = BinderBody(2, 25, source.texts);
    qvtest::WriteText(source.path, "<?xml version=\"1.0\"?>\n<!DOCTYPE Devido>\n<Devido>\n"
                                   "<Head><Title>Deposition of the carrier</Title></Head>\n" +
                                       body + "</Devido>\n");
    return source;
}

// The case edition's transcript XML: the proceedings' speech lines, each
// page ended by its numbered page break.
SSource EditionXml(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/edition.xml", {}, EExpect::kTexts, {}};
    std::string speech;
    int absolute = 0;
    for (int page = 1; page <= 2; ++page) {
        for (int n = 1; n <= 25; ++n) {
            const std::string line = Numbered("Edition line %d of page %d.", n, page);
            speech += Numbered("<Line Number=\"%d\" AbsNum=\"%d\">", n, ++absolute) + line + "</Line>";
            source.texts.push_back(line);
        }
        speech += Numbered("<pbreak Number=\"%d\"/>", page);
    }
    qvtest::WriteText(source.path, "<?xml version=\"1.0\"?>\n<Transcript TotalPages=\"2\" Name=\"Edition\">\n"
                                   "<TranscriptBody><FrontMatter></FrontMatter><Proceedings><Speech>" +
                                       speech + "</Speech></Proceedings></TranscriptBody>\n</Transcript>\n");
    return source;
}

SSource PortableFormat(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.ptf", {}, EExpect::kSameLines, {}};
    if (!Export(CPubCaseExportPTF(), program, source.path))
        source.path.clear();
    return source;
}

SSource ExchangePackage(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.qef", {}, EExpect::kSameLines, {}};
    if (!Export(CPubCaseExportQEF(), program, source.path))
        source.path.clear();
    return source;
}

SSource SanctionDatabase(CTxUpdateProgram& program)
{
    SSource source{program.home.Path() + "/deposition.mdb", {}, EExpect::kSameTexts, {}};
    if (!Export(CPubCaseExportMDB(), program, source.path))
        source.path.clear();
    return source;
}

void PrintTo(const SKindCase& kindCase, std::ostream* os)
{
    *os << kindCase.name;
}

const SKindCase kCases[] = {
    {"TimaroText", TimaroText},
    {"SummationFile", SummationFile},
    {"DevidoXml", DevidoXml},
    {"EditionXml", EditionXml},
    {"PortableFormat", PortableFormat},
    {"ExchangePackage", ExchangePackage},
    {"SanctionDatabase", SanctionDatabase},
};

// Each text in a line of its own, in order; the first one missing, or empty.
std::string MissingText(const std::vector<SReadLine>& read, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts) {
        while (at < read.size() && read[at].text.find(text) == std::string::npos)
            ++at;
        if (at == read.size())
            return text;
        ++at;
    }
    return std::string();
}

// The words of the lines' texts in their order: a line laid out again may
// break its rows elsewhere.
std::vector<std::string> Words(const std::vector<SReadLine>& lines)
{
    std::vector<std::string> words;
    for (const SReadLine& line : lines) {
        std::istringstream text(line.text);
        for (std::string word; text >> word;)
            words.push_back(word);
    }
    return words;
}

// Where two word lists part, with the words there; empty when equal.
std::string FirstDifference(const std::vector<std::string>& read, const std::vector<std::string>& expected)
{
    size_t at = 0;
    while (at < read.size() && at < expected.size() && read[at] == expected[at])
        ++at;
    if (at == read.size() && at == expected.size())
        return std::string();
    std::string out = "at word " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": read";
    for (size_t i = at; i < std::min(read.size(), at + 8); ++i)
        out += " " + read[i];
    out += " | expected";
    for (size_t i = at; i < std::min(expected.size(), at + 8); ++i)
        out += " " + expected[i];
    return out;
}

class ProgramTxUpdateKinds : public ::testing::TestWithParam<SKindCase> {};

TEST_P(ProgramTxUpdateKinds, ConvertsAndTheBundleHoldsTheSourcesText)
{
    CTxUpdateProgram program{"qvtxupdatekinds-"};
    program.Start();
    if (HasFatalFailure())
        return;
    const std::vector<SReadLine> old =
        qvprogramtest::ReadTranscriptLines(program.bundles->GetTranscriptNativeFile(program.target).native());
    ASSERT_FALSE(old.empty());

    const SSource source = GetParam().make(program);
    ASSERT_FALSE(source.path.empty());
    const std::vector<uint8_t> before = qvtest::ReadBytes(source.path);

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(source.path, true);
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());

    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty()) << "the transcript was not replaced";
    EXPECT_EQ(program.bundle->GetTranscripts().size(), program.transcripts);
    EXPECT_EQ(qvtest::ReadBytes(source.path), before);

    const std::vector<SReadLine> read = qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native());
    ASSERT_FALSE(read.empty());
    switch (source.expect) {
    case EExpect::kSameLines:
        ASSERT_EQ(read.size(), old.size());
        for (size_t i = 0; i < read.size(); ++i)
            ASSERT_EQ(read[i], old[i]) << "line " << i;
        break;
    case EExpect::kSameTexts: EXPECT_EQ(FirstDifference(Words(read), Words(old)), ""); break;
    case EExpect::kTexts: EXPECT_EQ(MissingText(read, source.texts), "") ; break;
    }

    if (!source.video.empty()) {
        const std::string video =
            qvtest::ReadText(program.bundles->GetTranscriptVideoNativeFile(CContentId(0, replaced)).native());
        EXPECT_NE(video.find(source.video), std::string::npos) << video.substr(0, 400);
    }

    program.Finish();
}

INSTANTIATE_TEST_SUITE_P(Sources, ProgramTxUpdateKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SKindCase>& info) { return std::string(info.param.name); });

// The keyboard's road through the same update, as Qt delivers Alt+N (the
// shortcut override, then the press and the release, to the focused
// control): the path typed, Alt+N on every page, Esc on the summary page
// that closes the wizard, the unsigned notice answered on the way; a key Qt hands the open page's
// hidden path box meanwhile types nothing there. The reporter's text comes
// in whole.
TEST(ProgramTxUpdateKeys, AltNThroughEveryPage)
{
    CTxUpdateProgram program{"qvtxupdatekeys-"};
    program.Start();
    if (HasFatalFailure())
        return;
    const std::string path = program.home.Path() + "/deposition.txt";
    std::string text;
    std::vector<std::string> texts;
    for (int page = 1; page <= 2; ++page) {
        for (int n = 1; n <= 25; ++n) {
            const std::string line = Numbered("Q.  Keyed question %d on page %d?", n, page);
            text += Numbered("%4d      ", n) + line + "\r\n";
            texts.push_back(line.substr(4));
        }
        text += Numbered("\r\n                              Page %d\r\n\f", page);
    }
    qvtest::WriteText(path, text);

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    QWidget* found = qvtest::IngrelWizardWindow();
    ASSERT_NE(found, nullptr);
    QLineEdit* pathBox = nullptr;
    for (QLineEdit* edit : found->findChildren<QLineEdit*>())
        if (edit->isVisible())
            pathBox = edit;
    ASSERT_NE(pathBox, nullptr);
    // The wizard's own window (the one found may be its owner's).
    QWidget* window = pathBox->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    pathBox->setFocus();
    pathBox->selectAll();
    QTest::keyClicks(pathBox, QString::fromStdString(path));
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (box->isVisible() && box->isEnabled() && box->text() == QStringLiteral("Replace existing text with &new text") &&
            !box->isChecked())
            box->click();

    // Each event to the window's focus control at its time, where the
    // platform hands a key (a step may destroy the control in between), or
    // to the control given.
    QPointer<QWidget> wizard(window);
    auto send = [&wizard](QWidget* given, int key, Qt::KeyboardModifiers modifiers, const QString& typed) {
        QPointer<QWidget> to(given);
        for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
            if (given == nullptr)
                to = wizard == nullptr ? nullptr : (wizard->focusWidget() ? wizard->focusWidget() : wizard.data());
            if (to == nullptr)
                return;
            QKeyEvent event(type, key, modifiers, typed);
            QApplication::sendEvent(to, &event);
        }
    };
    // A dialog the conversion runs itself (the import query) takes its
    // default answer.
    std::vector<std::string> asked;
    QTimer answer;
    answer.setInterval(25);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        asked.push_back(modal->windowTitle().toStdString());
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->isDefault() && button->isEnabled()) {
                button->click();
                return;
            }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    });
    answer.start();
    int presses = 0;
    for (; presses < 12 && program.front->GetWizard() != 0; ++presses) {
        // On the summary page Next is off and Esc closes the wizard.
        QAbstractButton* next = qvtest::IngrelWizardButton(window, "&Next >");
        if (next == nullptr)
            next = qvtest::IngrelWizardButton(window, "&Finish");
        if (next != nullptr && next->isEnabled())
            send(nullptr, Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
        else
            send(nullptr, Qt::Key_Escape, Qt::NoModifier, QString());
        qvtest::Settle(3);
        if (presses == 0 && program.front->GetWizard() != 0) {
            ASSERT_FALSE(pathBox->isVisible()) << "Alt+N did not leave the open page: " << pathBox->text().toStdString()
                                               << (program.boxes.empty() ? std::string() : " | " + program.boxes.back());
            send(pathBox, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            EXPECT_EQ(pathBox->text().toStdString(), path);
        }
    }
    answer.stop();
    if (wizard != nullptr && program.front->GetWizard() != 0)
        if (QAbstractButton* cancel = qvtest::IngrelWizardButton(wizard, "Cancel"))
            cancel->click();
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    for (const std::string& title : asked)
        std::printf("  answered: %.160s\n", title.c_str());
    EXPECT_EQ(program.front->GetWizard(), 0u) << "still open after " << presses << " presses";
    EXPECT_TRUE(program.frame->isEnabled());

    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty()) << "the transcript was not replaced";
    EXPECT_EQ(qvtest::ReadText(path), text);
    const std::vector<SReadLine> read = qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native());
    EXPECT_EQ(MissingText(read, texts), "");

    program.Finish();
}

}  // namespace
