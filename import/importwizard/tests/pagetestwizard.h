// The test wizard of the page suites: a CTXImportWizard with the open page
// (case edition or bundle building), a plain middle page, the properties
// page and the summary page, whose source steps are scripted. Messages and
// dialogs are captured; the registry is a folder of the test's own.
#pragma once

#include "import/importwizard/pubtxopenpage.h"
#include "import/importwizard/qvtxopenpage.h"
#include "import/importwizard/qvtxpropertiespage.h"
#include "import/importwizard/txmultisummarypage.h"
#include "import/importwizard/txwizard.h"

#include "base/sdexception.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "util/settings.h"
#include "util/xerr.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// The open page with a scripted file dialog.
template <class Base>
class TOpenPage : public Base {
public:
    TOpenPage(bool update) : Base(1, update) {}
    // Paths the scripted dialog hands back; empty plays a cancelled dialog.
    std::vector<std::string> chosen;
    int32_t chosenFilter = 1;
    // Folder the page asked the dialog to start in, recorded even when the run is cancelled.
    std::string dialogFolder;

protected:
    // Stands in for the file dialog without showing one. On a cancel it returns before touching
    // paths or filterIndex, so the caller's values stay.
    bool RunFileDialog(const std::string& folder, const std::string&, const std::string&, int32_t& filterIndex,
                       std::vector<std::string>& paths) override
    {
        dialogFolder = folder;
        if (chosen.empty())
            return false;
        paths = chosen;
        filterIndex = chosenFilter;
        return true;
    }
};

class CPageTestWizard : public CTXImportWizard {
public:
    CPageTestWizard(int32_t mode, bool bundleBuilding, std::shared_ptr<IItemDataGroupDlgFn> groups = {},
                    IPersonNameProvider* names = nullptr)
        : CTXImportWizard(nullptr, nullptr, 0, mode), m_bPub(bundleBuilding), m_groups(std::move(groups)),
          m_names(names)
    {
    }
    // The window is taken down here, in the destructor's body, because the pages are members of
    // this class and are destroyed right after it; the base destructor would come too late.
    ~CPageTestWizard() override { DestroyWindow(); }

    // Makes the pages and registers them as raw pointers; the unique_ptr members keep ownership.
    // Until this has run, open and the other page members are null.
    bool BuildPages() override
    {
        const bool update = IsUpdateMode();
        if (m_bPub)
            open = std::make_unique<TOpenPage<CPubTxOpenPage>>(update);
        else
            open = std::make_unique<TOpenPage<CQvTxOpenPage>>(update);
        middle = std::make_unique<CTXWizPage>(kIddTxLayout);
        properties = std::make_unique<CQvTxPropertiesPage>(m_groups, m_names, 0, 0, update, 0);
        summary = std::make_unique<CTXMultiSummaryPage>(update);
        STXPageIndices& indices = TxImportPageIndices();
        // The indices outlive one wizard, so they are reset first: an entry with no page here
        // falls back to its default instead of keeping an earlier wizard's value.
        indices = STXPageIndices{};
        // These numbers must match the order of the AddPage calls below: open is added first and
        // is 0, summary is added fourth and is 3.
        indices.open = 0;
        indices.layout = 1;
        indices.properties = 2;
        indices.summary = 3;
        AddPage(open.get());
        AddPage(middle.get());
        AddPage(properties.get());
        AddPage(summary.get());
        return true;
    }

    // Scripted source steps: each call is recorded.
    bool ImportSource(STXImportSource& record, bool& notice, bool write) override
    {
        imported.push_back(record.strSourcePath);
        // Taken before the base call, which receives notice by reference and could change it.
        noticeAtImport.push_back(notice);
        // With write set the real import runs and importResult plays no part; without it the
        // source is not read at all.
        if (write)
            return CTXImportWizard::ImportSource(record, notice, write);
        return importResult;
    }
    bool OpenBundlePackage(std::string& path, CTxImportDataList& list) override
    {
        packages.push_back(path);
        // Points the first record at the prepared description, as if the package had been unpacked
        // there. An empty unpackedBundle plays a package that cannot be opened.
        if (!unpackedBundle.empty() && !list.empty())
            list[0].strSourcePath = unpackedBundle;
        return !unpackedBundle.empty();
    }
    // An exchange package holding one plain-text transcript.
    bool ImportExchangeFile(std::string& path, CTxImportDataList& list) override
    {
        packages.push_back(path);
        STXImportSource text;
        text.strSourcePath = packageText;
        text.strFileName = "inner.txt";
        text.nKind = 5;
        text.strTitle = "Inner";
        // The record is appended even when packageText is empty and the call reports failure.
        list.push_back(text);
        return !packageText.empty();
    }
    bool PreParseText(const std::string& path) override
    {
        preParsed.push_back(path);
        return preParseResult;
    }
    // Writes no file. A scripted failure clears the output path and sets a status on the record;
    // success leaves the record as it came.
    bool OutputTranscript(STXImportSource& record) override
    {
        outputs.push_back(record.strFileName);
        if (outputFails) {
            record.strOutputPath.clear();
            record.strStatus = "XERR_FILEGENERIC";
            return false;
        }
        return true;
    }
    void CleanUpSources() override
    {
        ++cleanUps;
        CTXImportWizard::CleanUpSources();
    }

    CQvTxOpenPage* Open() const { return static_cast<CQvTxOpenPage*>(open.get()); }
    // Base must be the class BuildPages chose: CPubTxOpenPage for bundle building, CQvTxOpenPage
    // otherwise. The cast is unchecked, so the wrong one is undefined behaviour.
    template <class Base>
    TOpenPage<Base>* ScriptedOpen() const
    {
        return static_cast<TOpenPage<Base>*>(open.get());
    }

    std::unique_ptr<CWizPage> open;
    std::unique_ptr<CTXWizPage> middle;
    std::unique_ptr<CQvTxPropertiesPage> properties;
    std::unique_ptr<CTXMultiSummaryPage> summary;
    // Script for the source steps; set these before the Next that is to meet them. The vectors
    // further down record the calls in order.
    bool importResult = true;
    bool outputFails = false;
    std::string unpackedBundle;
    std::string packageText;
    bool preParseResult = true;
    std::vector<std::string> preParsed;
    std::vector<std::string> imported;
    std::vector<bool> noticeAtImport;
    std::vector<std::string> packages;
    std::vector<std::string> outputs;
    int cleanUps = 0;

private:
    bool m_bPub;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    // Not owned; it has to outlive the wizard.
    IPersonNameProvider* m_names;
};

// Registry, settings root, message and dialog capture.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty folder name the registry path below would become "/reg", outside the
        // test's own folder.
        ASSERT_FALSE(m_dir.Path().empty());
        m_registry = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/reg").c_str());
        // Stores left open by an earlier test are closed after the variable has changed, so the
        // next access opens in this test's folder.
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\PageTest"));
        // The hook captures this fixture, so TearDown has to put the old one back before the
        // fixture goes.
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned) {
            messages.push_back(text);
            return answer;
        });
        XErrClear();
    }
    void TearDown() override
    {
        // The wizard goes first, while the message hook, settings root and registry folder are
        // still the test's own.
        wizard.reset();
        SetSDReportHook(m_oldHook);
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
        XErrClear();
    }

    // Set groups and names before calling this, as they are passed to the constructor. A wizard
    // from an earlier call is destroyed by the assignment, after the new one is constructed but
    // before it is created; tests wanting it gone sooner reset it themselves.
    CPageTestWizard* Make(int32_t mode = CTXImportWizard::kModeImport, bool pub = false)
    {
        wizard = std::make_unique<CPageTestWizard>(mode, pub, groups, names);
        EXPECT_TRUE(wizard->Create());
        return wizard.get();
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_dir.Path() + "/" + name;
        qvtest::WriteText(path, text);
        return path;
    }
    QLineEdit* Path() const { return wizard->Open()->GetPathEdit(); }
    // The path typed as the user types it (text edited).
    void Type(const std::string& text) const
    {
        Path()->clear();
        Path()->setFocus();
        // insert raises textEdited, which setText does not. The page empties its source list on
        // such an edit, so with setText a record left by a refused Next would remain.
        Path()->insert(QString::fromStdString(text));
    }
    bool Shown(const std::string& start) const
    {
        // Matches at the start of a message and nowhere else: "The folder " finds "The folder x",
        // but "folder" does not.
        for (const std::string& m : messages)
            if (m.rfind(start, 0) == 0)
                return true;
        return false;
    }

    // Declared before m_registry, so it is destroyed after it: the variable is restored before the
    // folder goes.
    qvtest::TempDir m_dir{"pagetest-"};
    std::unique_ptr<qvtest::ScopedEnv> m_registry;
    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    SDReportHook m_oldHook;
    std::vector<std::string> messages;
    // Returned for each captured message; change it to play another button.
    int answer = kSDAnswerOK;
    // Every modal dialog (the notice, the file dialog) is accepted at once.
    std::vector<QString> dialogs;
    CScopedModalHook m_modal{[this](QDialog& dialog) {
        // Titles in the order shown, so a test can count the notices, for example one "Warning"
        // after a plain-text Next.
        dialogs.push_back(dialog.windowTitle());
        return static_cast<int>(QDialog::Accepted);
    }};
    std::shared_ptr<IItemDataGroupDlgFn> groups;
    IPersonNameProvider* names = nullptr;
    std::unique_ptr<CPageTestWizard> wizard;
};

// Builds a bundle description. For 2 it lists GUIDs t1 and t2, names T1 and T2, and relative paths
// t1.ptx and t2.ptx; for 0 the set is empty. The .ptx files are not created. Opening one for
// import gives one record more than the count, since the description has its own; another doctype
// lets a test present an old format.
inline std::string BundleXml(int transcripts, const std::string& doctype = "bundle2003_07_25.dtd")
{
    std::string items;
    for (int i = 1; i <= transcripts; ++i) {
        const std::string n = std::to_string(i);
        items += "<BundleTranscript GUID=\"t" + n + "\"><Name>T" + n + "</Name><Locator ID=\"L-" + n +
                 "\"><Path Type=\"Relative\">t" + n + ".ptx</Path></Locator></BundleTranscript>";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Bundle SYSTEM \"" + doctype + "\">\n<Bundle><Case><BundleSet>" + items +
           "</BundleSet></Case></Bundle>\n";
}

}  // namespace pagetest
