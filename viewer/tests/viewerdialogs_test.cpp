// The program's dialogs as a user meets them: each laid out offscreen as
// the program runs it (through the one modal hook) over the sample bundle,
// with every title, label and entry whole and the dialog inside the given
// screen area over its owner; every file-dialog filter the program builds,
// as Qt's; and the about box's list against the libraries the program
// links.
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/pubtxinfo.h"
#include "bundlebuild/exports/bundlesaveas.h"
#include "bundlebuild/saveas.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"
#include "platform/spawn/spawn.h"
#include "shell/aboutbox.h"
#include "shell/bundletoolbar.h"
#include "shell/contentfinddlg.h"
#include "shell/displayoptions.h"
#include "widgets/errordlgs.h"
#include "shell/filedialog.h"
#include "shell/smalldialogs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/ui/passwordprompt.h"
#include "util/imagekind.h"
#include "util/ui/dialogfit.h"
#include "util/ui/messagebox.h"
#include "views/coverpagedlg.h"
#include "views/txops.h"
#include "views/txprops.h"
#include "testsupport/files.h"
#include "testsupport/sanitizers.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace viewertest;
using ::testing::IsEmpty;

namespace {

// The screen of the report: 1024 by 768 less a panel at the top.
const QRect kArea(0, 24, 1024, 744);

struct Seen {
    std::string dialog;
    std::vector<std::string> cut;
    QRect outer;
    QPoint ownerCentre;
    bool overOwner = false;
};

class ProgramDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        m_areaBefore = SetAvailableAreaForTest(kArea);
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->setGeometry(120, 80, 820, 600);
        m_frame->show();
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        // The frame's layout settles (its docks' minimum sizes) before the
        // dialogs are placed over it.
        QApplication::processEvents();
        m_env.script.boxes.clear();
    }
    void TearDown() override
    {
        m_frame.reset();
        SetAvailableAreaForTest(m_areaBefore);
    }

    // Runs what opens a dialog; the dialog is shown as exec would show it,
    // looked at, and answered as the viewer's script answers it.
    // centred: false for a dialog that chooses its own place.
    void Look(const std::string& name, const std::function<void()>& open, bool centred = true)
    {
        CScopedModalHook hook([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            Seen seen;
            seen.dialog = name + " (" + dialog.windowTitle().toStdString() + ")";
            seen.cut = FindCutTexts(dialog);
            seen.outer = QRect(dialog.pos(), dialog.size().grownBy(FrameMarginsOf(dialog)));
            seen.ownerCentre = m_frame->frameGeometry().center();
            seen.overOwner =
                centred && dialog.parentWidget() != nullptr && dialog.parentWidget()->window() == m_frame.get();
            m_seen.push_back(seen);
            const int answer = m_env.script(dialog);
            dialog.hide();
            return answer;
        });
        open();
    }

    void ReadAux(const std::string& path, CTXAuxData& aux)
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(path);
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr) {
            uint16_t option = 0;
            file->ReadHeader(aux, option, false);
            EXPECT_TRUE(sessions.CloseSession(file));
        }
    }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
    std::vector<Seen> m_seen;
    QRect m_areaBefore;
};

TEST_F(ProgramDialogs, ShowEveryTextWholeInsideTheAreaOverTheirOwner)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_FALSE(bundle->GetTranscripts().empty());
    const CContentId transcript(0, bundle->GetTranscripts().begin()->second.strGuid);
    const std::string transcriptPath = manager->GetTranscriptNativeFile(transcript).native();
    CTXAuxData aux;
    ReadAux(transcriptPath, aux);
    // Two recipients texts, long ones.
    CTXAuxData addressed;
    ReadAux(transcriptPath, addressed);
    addressed.Signatures[0].szText5.Set("Counsel for the Plaintiff, Hall and Vell v. Marrow Freight Limited");
    addressed.Signatures[1].szText5.Set("Counsel for the Defendant, Hall and Vell v. Marrow Freight Limited");

    Look("about box", [&] { m_frame->RouteCommand(33031); });
    Look("bundle properties", [&] { CViewerBundleToolbar::ShowBundleProperties(m_frame.get(), m_frame.get()); });
    Look("bundle cover page", [&] { m_frame->RouteCommand(32846); });
    Look("signature recipients", [&] {
        CSigRecipientsDlg dialog(&addressed, m_frame.get());
        dialog.DoModal();
    });
    Look("signature", [&] {
        CSignatureDlg dialog(transcript, nullptr, 0, m_frame.get());
        dialog.DoModal();
    });
    Look("password", [&] {
        CTranscriptPasswordDlg dialog(SamplePath("sample-deposition-protected.ptx"), nullptr, m_frame.get());
        RunModal(dialog);
    });
    Look("consent", [&] {
        CSignatureConsentDlg dialog(aux, m_frame.get());
        dialog.DoModal();
    });
    Look("transcript properties", [&] {
        cui::CPubTranscriptInfo info;
        ASSERT_TRUE(cui::GetTranscriptInfo(transcript, info));
        CTranPropertiesDlg dialog(transcript, transcriptPath, &info, &aux, true, m_frame.get());
        dialog.DoModal();
    });
    Look("transcript cover page", [&] {
        CTxCoverPageDlg dialog(&aux, CTxCoverPageDlg::kCoverPage, m_frame.get());
        dialog.DoModal();
    });
    Look("go to page", [&] {
        CGoToPageDlg dialog(m_frame.get());
        dialog.SetRange(1, 1, 9);
        dialog.DoModal();
    });
    Look("zoom", [&] {
        CZoomDialog dialog(150, m_frame.get());
        dialog.DoModal();
    });
    Look("basic zoom", [&] {
        CBasicZoomDialog dialog(100, m_frame.get());
        dialog.DoModal();
    });
    // The find dialog opens on its owner's top-left corner.
    Look(
        "content find",
        [&] {
            CContentFindDlg dialog(m_frame.get());
            dialog.DoModal();
        },
        false);
    Look("options", [&] { m_frame->RouteCommand(32864); });
    Look("bundle error", [&] {
        CBundleErrorDialog dialog(m_frame.get());
        dialog.DoModal();
    });
    Look("message box", [&] { SDShowReport("This password is incorrect.", kSDMessageBoxOK); });
    // A file that is no transcript is named whole in its box, however long
    // its name and whether or not it has places to wrap.
    for (const char* name : {"EmptyDepositionOfTheWitnessHarrietVellVolumeTwoHeardOnTheThirdDayOfTheHearing.ptx",
                             "empty-deposition-of-the-witness-Harriet-Vell-volume-two-heard-on-the-third-day.ptx",
                             "EmptyDepositionOfTheWitnessHarrietVellVolumeTwoHeardOnTheThirdDayOfTheHearingBeforeThe"
                             "HonourableJusticeMarrowInTheMatterOfHallAndVellVersusMarrowFreightLimitedAndOthers"
                             "CopyForCounselForThePlaintiffOnly.ptx"}) {
        const std::string empty = m_env.home.Path() + "/" + name;
        qvtest::WriteText(empty, "");
        Look(std::string("zero-byte transcript ") + name, [&] { m_frame->OpenViewerFile(empty); });
    }

    ASSERT_GE(m_seen.size(), 15u);
    for (const Seen& seen : m_seen) {
        SCOPED_TRACE(seen.dialog);
        EXPECT_THAT(seen.cut, IsEmpty());
        EXPECT_TRUE(kArea.contains(seen.outer))
            << seen.outer.x() << "," << seen.outer.y() << " " << seen.outer.width() << "x" << seen.outer.height();
        if (seen.overOwner) {
            EXPECT_NEAR(seen.outer.center().x(), seen.ownerCentre.x(), 2);
        }
    }
}

// ---- file dialogs ----------------------------------------------------------------

// What Qt makes of a name filter: the patterns in its last parentheses.
QStringList QtPatterns(const QString& filter)
{
    static const QRegularExpression last(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = last.match(filter);
    return match.hasMatch() ? match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

TEST(FileFilters, EveryFilterTheProgramBuildsNamesEachTypeOnceWithItsPatterns)
{
    std::vector<std::string> filters = {CViewerMainFrame::kFileFilter, cui::CTxOpsUI::TranscriptSaveFilter()};
    for (int32_t format = 1; format <= 7; ++format)
        for (bool list : {false, true})
            filters.push_back(cui::CTxOpsUI::BundleSaveFilter(format, list));
    for (int i = 0; i < GetImageKindCount(); ++i)
        filters.push_back(std::string(GetImageKindEntry(i).filter) + "|");
    for (bool shortList : {false, true})
        filters.push_back(BundleSaveKinds::Filter(shortList));

    for (const std::string& filter : filters) {
        SCOPED_TRACE(filter);
        const std::vector<std::string> parts = CFileDialogNoMFC::SplitFilter(filter);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            if (!parts[i].empty() || !parts[i + 1].empty())
                pairs.emplace_back(parts[i], parts[i + 1]);
        const QStringList names = CFileDialogNoMFC::NameFilters(filter);
        ASSERT_EQ(size_t(names.size()), pairs.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            EXPECT_FALSE(name.contains(QStringLiteral("()")));
            EXPECT_FALSE(name.startsWith(QLatin1Char(' ')) || name.startsWith(QLatin1Char('(')));
            // The patterns once, and the ones the platform's list gives.
            const QStringList wanted = QString::fromStdString(pairs[size_t(i)].second).split(QLatin1Char(';'));
            EXPECT_EQ(QtPatterns(name), wanted) << name.toStdString();
            EXPECT_EQ(name.count(QLatin1Char('(') + wanted.join(QLatin1Char(' ')) + QLatin1Char(')')), 1)
                << name.toStdString();
            // The Sanction databases are Jet files again: no entry calls them SQLite.
            if (wanted == QStringList{QStringLiteral("*.mdb")}) {
                EXPECT_FALSE(name.contains(QStringLiteral("SQLite"))) << name.toStdString();
            }
        }
    }
    EXPECT_EQ(CFileDialogNoMFC::NameFilters(CViewerMainFrame::kFileFilter),
              (QStringList{"All supported files (*.ptz *.ptx *.pex bundle.xml)", "Parvex Bundle (*.ptz)",
                           "Parvex File (*.ptx)", "Portable Exhibit File (*.pex)"}));
    EXPECT_EQ(CFileDialogNoMFC::NameFilters("TIFF Document(*.tif;*.tiff;*.jfx)|*.tif;*.tiff;*.jfx|"),
              QStringList{"TIFF Document (*.tif *.tiff *.jfx)"});
    // A description whose parentheses say something else keeps them.
    EXPECT_EQ(CFileDialogNoMFC::NameFilters("Sanction MDB (whole bundle)|*.mdb|"),
              QStringList{"Sanction MDB (whole bundle) (*.mdb)"});
}

// File > Open shows every kind it opens at once: the first entry, shown when
// the dialog opens, takes each of them in any case and nothing else.
TEST_F(ProgramDialogs, FileOpenOffersAllSupportedFilesFirstThenEachType)
{
    m_env.script.fileToChoose.clear();
    m_frame->RouteCommand(32869);
    ASSERT_EQ(m_env.script.fileFilters,
              (QStringList{"All supported files (*.ptz *.ptx *.pex bundle.xml)", "Parvex Bundle (*.ptz)",
                           "Parvex File (*.ptx)", "Portable Exhibit File (*.pex)"}));
    EXPECT_EQ(m_env.script.fileFilterShown, m_env.script.fileFilters.front());
    const QStringList patterns = QtPatterns(m_env.script.fileFilters.front());
    for (const char* name : {"Case.PTZ", "deposition.ptx", "Exhibit 4.pex", "bundle.xml", "BUNDLE.XML"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
    for (const char* name : {"notes.txt", "other.xml", "viewer.exe"})
        EXPECT_FALSE(QDir::match(patterns, QString::fromLatin1(name))) << name;
}

// ---- the about box and the program's libraries ---------------------------------------

// The shared objects a file names (readelf's NEEDED entries).
std::vector<std::string> Needed(const std::string& path)
{
    spawn::Options options;
    options.out = spawn::Output::Capture;
    const spawn::Result run = spawn::Run({"readelf", "-d", path}, options);
    EXPECT_TRUE(run.ExitedZero()) << "readelf -d " << path;
    std::vector<std::string> names;
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[([^\\]]+)\\]"));
    for (const QString& line : QString::fromStdString(run.captured).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = needed.match(line);
        if (match.hasMatch())
            names.push_back(match.captured(1).toStdString());
    }
    return names;
}

// Where ldd finds each of a file's shared objects.
std::map<std::string, std::string> Resolved(const std::string& path)
{
    spawn::Options options;
    options.out = spawn::Output::Capture;
    const spawn::Result run = spawn::Run({"ldd", path}, options);
    std::map<std::string, std::string> where;
    static const QRegularExpression row(QStringLiteral("^\\s*(\\S+) => (\\S+)"));
    for (const QString& line : QString::fromStdString(run.captured).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            where[match.captured(1).toStdString()] = match.captured(2).toStdString();
    }
    return where;
}

TEST(AboutBox, NamesEveryLibraryTheProgramLinksWithItsLicence)
{
#if QV_HAS_ASAN
    // The sanitizer build links its runtimes and, as a debug build, more
    // libraries directly than the program users get.
    GTEST_SKIP() << "the linked libraries are the release build's to check";
#endif
    const std::string program = QV_QUORANT_PATH;
    ASSERT_TRUE(qvtest::Exists(program)) << program;
    const std::map<std::string, std::string> where = Resolved(program);
    const std::string buildTree = std::string(QV_BUILD_DIR) + "/";

    // The program's own shared libraries are looked into: what they link
    // the program links.
    std::set<std::string> linked;
    std::vector<std::string> ours;
    for (const std::string& name : Needed(program)) {
        auto at = where.find(name);
        if (at != where.end() && at->second.rfind(buildTree, 0) == 0)
            ours.push_back(at->second);
        else
            linked.insert(name);
    }
    ASSERT_FALSE(ours.empty());
    for (const std::string& library : ours)
        for (const std::string& name : Needed(library)) {
            auto at = where.find(name);
            if (at == where.end() || at->second.rfind(buildTree, 0) != 0)
                linked.insert(name);
        }

    const std::vector<CLibraryCredit>& credits = CViewerAboutBoxDlg::LibraryCredits();
    for (const std::string& name : linked) {
        const bool credited = std::any_of(credits.begin(), credits.end(), [&](const CLibraryCredit& credit) {
            return std::any_of(credit.linkedAs.begin(), credit.linkedAs.end(),
                               [&](const char* prefix) { return name.rfind(prefix, 0) == 0; });
        });
        EXPECT_TRUE(credited) << name << " is linked but not named in the about box";
    }
    // Built in, not linked: MuPDF inside the PDF layer.
    EXPECT_TRUE(std::any_of(credits.begin(), credits.end(),
                            [](const CLibraryCredit& credit) { return std::string(credit.name) == "MuPDF"; }));
    const std::string text = CViewerAboutBoxDlg::CreditsText();
    for (const char* library : {"Qt", "MuPDF", "jbig2dec", "LibTIFF", "FreeImage", "libxml2", "SQLite", "log4cpp"})
        EXPECT_NE(text.find(library), std::string::npos) << library;
}

}  // namespace
