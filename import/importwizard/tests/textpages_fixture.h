// The plain-text pages' test wizard: the layout, advanced, confirmation and
// repaginate pages in one import wizard whose conversion is a fake (a
// working file and a summary record), with a pre-parser and a repaginator
// the tests script, transcripts held in memory for the preview, the
// registry and the temporary folder in a folder of the test's own, and the
// message boxes answered by script.
#pragma once

#include "import/converters/converters.h"
#include "import/importwizard/previewtx.h"
#include "import/importwizard/txadvancedpages.h"
#include "import/importwizard/txlayoutpage.h"
#include "import/importwizard/txlengthpage.h"
#include "import/importwizard/txrepaginatepage.h"
#include "import/importwizard/txtextpages_p.h"
#include "import/importwizard/txwizard.h"

#include "base/sdexception.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "util/settings.h"
#include "util/messagebox.h"
#include "util/ui/messagebox.h"
#include "util/xerr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace textpages {

// Holds memory transcripts for paths; gives files back without deleting
// them; deletes files on disk as the real manager does.
class PreviewSessionMgr : public CTXSessionMgr {
public:
    // Lends a pointer to the transcript that the map still owns, so repeated opens of one path get
    // the same object. An unknown path gives null and does not count as an open.
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey& = CTranscriptKey()) override
    {
        auto found = files.find(path);
        if (found == files.end())
            return nullptr;
        ++opens;
        return found->second.get();
    }
    // Clears the caller's pointer and leaves the transcript in the map, so the path can be opened
    // again. A null pointer succeeds too but is not counted, which keeps closes comparable with
    // opens.
    bool CloseSession(CTXFile*& file) override
    {
        if (file != nullptr)
            ++closes;
        file = nullptr;
        return true;
    }
    // A transcript of pages of 25 lines for path.
    void Add(const std::string& path, int pages, uint32_t firstNumber)
    {
        auto file = std::make_unique<qvtest::CMemoryTXFile>();
        for (int p = 0; p < pages; ++p) {
            std::vector<std::string> lines;
            for (int i = 1; i <= 25; ++i)
                lines.push_back("Q.  Line " + std::to_string(i));
            // Page numbers run on from firstNumber: Add(path, 3, 7) gives pages 7, 8 and 9.
            file->AddPage(firstNumber + uint32_t(p), lines);
        }
        // Adding a path again destroys the transcript held before, so no pointer to it from
        // OpenSession may still be in use.
        files[path] = std::move(file);
    }
    std::map<std::string, std::unique_ptr<qvtest::CMemoryTXFile>> files;
    int opens = 0;
    int closes = 0;
};

// The pre-parser's answer, scripted.
class ScriptedPreParser : public CTXPreParser {
public:
    ScriptedPreParser(bool dos, const CTXPreParser::Result& result, bool fails, std::vector<bool>* dosSeen)
        : CTXPreParser(dos), m_result(result), m_fails(fails)
    {
        // The list is written only here and its pointer is not kept, so it need not outlive the
        // constructor.
        if (dosSeen != nullptr)
            dosSeen->push_back(dos);
    }
    // Does not open the file; the path is kept only for the error text in Analyze.
    bool ReadFile(const std::string& path) override
    {
        m_path = path;
        return true;
    }
    bool Analyze(Result& result) override
    {
        // A scripted failure sets the error and leaves the caller's result untouched.
        if (m_fails) {
            XErrSetError("XERR_FILEGENERIC", "The text of %1 could not be measured.", m_path.c_str());
            return false;
        }
        result = m_result;
        return true;
    }

private:
    CTXPreParser::Result m_result;
    bool m_fails;
};

// Hands the pages their scripted pre-parser and repaginator, and records what each was asked to
// do. The script is plain data that a test changes before the wizard reaches the page in question.
class ScriptedFactory : public CConverterFactory {
public:
    std::unique_ptr<CTXPreParser> MakePreParser(bool assumeDos) override
    {
        return std::make_unique<ScriptedPreParser>(assumeDos, analysis, analysisFails, &dosSeen);
    }
    // Writes a transcript's worth of bytes to output, or (failing) half of
    // them and an error, as a repaginator whose write fails midway does.
    bool RepaginateTranscript(const std::string& source, const std::string& output, STXRepaginateRecord& record,
                              STXRepaginateResult& result) override
    {
        // Recorded before the failure check and before the record is changed below, so runs also
        // lists failed attempts and shows nFirstPage as the caller passed it, 0 included.
        runs.push_back({source, output, record});
        if (repaginateFails) {
            // The partial file stays on disk when this returns false; removing it is left to the
            // caller.
            qvtest::WriteText(output, "PTX partial");
            XErrSetError("XERR_FILEGENERIC", "Unable to write %1.", output.c_str());
            return false;
        }
        qvtest::WriteText(output, "PTX repaginated transcript");
        // A first page of 0 is replaced by 7 in the caller's own record. The result then says 7,
        // and the preview transcript gets pages 7, 8 and 9. Any other number is kept.
        if (record.nFirstPage == 0)
            record.nFirstPage = 7;
        result.nPageCount = 3;
        result.nLinesPerPage = record.nTargetLinesPerPage;
        result.nFirstPage = record.nFirstPage;
        // The bytes written above are no readable transcript, so the output can be opened only
        // through this memory copy. Its 3 pages must agree with nPageCount.
        if (sessions != nullptr)
            sessions->Add(output, 3, uint32_t(record.nFirstPage));
        return true;
    }

    struct Run {
        std::string source, output;
        STXRepaginateRecord record;
    };
    // Copied into each pre-parser as it is made, so a later change reaches only the next one.
    CTXPreParser::Result analysis{1, 2, 25, 0, 0, 1};
    bool analysisFails = false;
    bool repaginateFails = false;
    std::vector<bool> dosSeen;
    std::vector<Run> runs;
    PreviewSessionMgr* sessions = nullptr;
};

// The plain-text road: layout (0), advanced 1 (1), advanced 2 (2),
// confirmation (3), repaginate (4), second confirmation (5), and a last
// page (6) standing for the properties page.
class TextWizard : public CTXImportWizard {
public:
    // These are page indices, so their order must match the order of the AddPage calls in
    // BuildPages; GetNextPage depends on it.
    enum : int { kLayout = 0, kAdv1, kAdv2, kConfirm, kRepaginate, kConfirm2, kEnd };

    TextWizard() : CTXImportWizard(nullptr, nullptr, 0, kModeImport) {}
    // The pages are deleted here because the base destructor can no longer reach this class's
    // DeletePages.
    ~TextWizard() override { DeletePages(); }

    bool BuildPages() override
    {
        layout = new CTXLayoutPage(false);
        adv1 = new CTXAdvancedPage1(false);
        adv2 = new CTXAdvancedPage2(false);
        confirm = new CTXLengthPage(false);
        repaginate = new CTXRepaginatePage(false);
        confirm2 = new CTXLengthPage2(false);
        end = new CTXWizPage(kIddTxProperties);
        // The casts give the list a single element type, which the loop needs to deduce it. The
        // order of the list sets the page indices.
        for (CWizPage* page : {static_cast<CWizPage*>(layout), static_cast<CWizPage*>(adv1),
                               static_cast<CWizPage*>(adv2), static_cast<CWizPage*>(confirm),
                               static_cast<CWizPage*>(repaginate), static_cast<CWizPage*>(confirm2), end})
            AddPage(page);
        return true;
    }
    void DeletePages() override
    {
        // Emptied first so that the base class holds no pointers to deleted pages.
        m_pages.clear();
        for (CWizPage* page : {static_cast<CWizPage*>(layout), static_cast<CWizPage*>(adv1),
                               static_cast<CWizPage*>(adv2), static_cast<CWizPage*>(confirm),
                               static_cast<CWizPage*>(repaginate), static_cast<CWizPage*>(confirm2), end})
            delete page;
        // With the pointers null, a second call, such as the one from the destructor, deletes
        // nothing.
        layout = nullptr;
        adv1 = nullptr;
        adv2 = nullptr;
        confirm = nullptr;
        repaginate = nullptr;
        confirm2 = nullptr;
        end = nullptr;
    }
    // Only the branches are spelled out. The default steps through the rest: advanced 1 to
    // advanced 2 to confirmation (1, 2, 3), and repaginate to second confirmation (4, 5).
    int GetNextPage(bool&) override
    {
        switch (GetCurrentIndex()) {
        case kLayout:
            return m_bAdvanced ? kAdv1 : kConfirm;
        case kConfirm:
            return m_bRepaginate ? kRepaginate : kEnd;
        case kConfirm2:
            return kEnd;
        default:
            return GetCurrentIndex() + 1;
        }
    }
    // The conversion: a working file of the fake transcript and its summary
    // record.
    bool ImportSource(STXImportSource& record, bool& notify, bool write) override
    {
        // Taken before the failure check, so failed conversions are listed as well, with the
        // layout values the wizard held at that moment.
        imports.push_back({record.strSourcePath, notify, write, m_nLinesPerPage, m_nStartPage});
        if (importFails) {
            MessageBoxF("The conversion failed.");
            return false;
        }
        std::string path;
        if (!MakeWorkingFile(path))
            return false;
        qvtest::WriteText(path, "PTX converted transcript");
        m_strConvertedPath = path;
        // Must agree with the 4 pages added below. With a start page of 5 the preview holds pages
        // 5 to 8.
        m_nPageCount = 4;
        if (sessions != nullptr)
            sessions->Add(path, 4, uint32_t(m_nStartPage));
        AddSummaryRecord();
        return true;
    }

    struct Import {
        // The fields are filled by position in ImportSource, so their order matters.
        std::string source;
        bool notify, write;
        int32_t lines, start;
    };
    std::vector<Import> imports;
    bool importFails = false;
    PreviewSessionMgr* sessions = nullptr;

    CTXLayoutPage* layout = nullptr;
    CTXAdvancedPage1* adv1 = nullptr;
    CTXAdvancedPage2* adv2 = nullptr;
    CTXLengthPage* confirm = nullptr;
    CTXRepaginatePage* repaginate = nullptr;
    CTXLengthPage2* confirm2 = nullptr;
    CWizPage* end = nullptr;
};

class TextPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_tmp = std::make_unique<qvtest::ScopedEnv>("TMPDIR", (m_dir.Path() + "/").c_str());
        // Closes stores opened under the earlier environment, so that the next use opens them in
        // this test's folder.
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\TextPagesTest"));
        m_oldSessions = SetSessionManager(&sessions);
        factory.sessions = &sessions;
        SetConverterFactory(&factory);
        // Every message is recorded with its style, then takes the next queued answer. Once the
        // queue is empty the answer is kIdOk, so a test queues answers only up to the last one
        // that differs. The hook captures this and must be removed before the fixture goes.
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned style) {
            shown.push_back(text);
            styles.push_back(style);
            if (answers.empty())
                return kIdOk;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        source = m_dir.Path() + "/deposition.txt";
        qvtest::WriteText(source, "1\n2\n3\n");
    }
    void TearDown() override
    {
        // This setting outlives the fixture, so it is put back before the wizard goes and before
        // the next test.
        platform::registry::testing::FailWriteStatementAfter(-1);
        // Goes first, while the hook, the converter factory and the session manager it may use are
        // still installed.
        wizard.reset();
        SetSDReportHook(m_oldHook);
        SetConverterFactory(nullptr);
        SetSessionManager(m_oldSessions);
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    // A second call destroys the earlier wizard, so references from the first call become invalid.
    // A failed Create marks the test as failed but still returns the wizard.
    TextWizard& Open()
    {
        wizard = std::make_unique<TextWizard>();
        wizard->sessions = &sessions;
        STXImportSource record;
        record.strSourcePath = source;
        wizard->m_sources.push_back(record);
        wizard->m_strSourceTitle = "Deposition";
        EXPECT_TRUE(wizard->Create());
        return *wizard;
    }

    // A value directly under the settings root.
    struct RootSettings : CDrxSettings {
        std::string GetKeyName() const override { return std::string(); }
    };
    // The unusual fallback tells a missing value from a stored 0.
    int32_t StoredInt(const char* name, int32_t fallback = -99)
    {
        RootSettings settings;
        int32_t value = 0;
        settings.GetInt(name, value, fallback);
        return value;
    }
    std::string StoredText(const char* name)
    {
        RootSettings settings;
        std::string text;
        settings.GetString(name, text, "<none>");
        return text;
    }
    void Store(const char* name, int32_t value)
    {
        RootSettings settings;
        EXPECT_TRUE(settings.WriteInt(name, value));
    }

    // False also when the control is missing or is no button, so a false answer alone does not
    // prove that the button exists.
    static bool Checked(const CWizPage& page, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
        return button != nullptr && button->isChecked();
    }
    static void Click(const CWizPage& page, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
        // A fatal assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static void Check(const CWizPage& page, int id, bool on)
    {
        auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        // Clicks instead of setting the state, so that the page's click handlers run. A checked
        // radio button in an exclusive group stays checked when clicked; to clear it, check
        // another one of the group.
        if (button->isChecked() != on)
            button->click();
    }
    static bool Enabled(const CWizPage& page, int id)
    {
        QWidget* item = page.GetDlgItem(id);
        return item != nullptr && item->isEnabled();
    }
    static QString Text(const CWizPage& page, int id)
    {
        QWidget* item = page.GetDlgItem(id);
        if (auto* edit = qobject_cast<QLineEdit*>(item))
            return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(item))
            return combo->currentText();
        return item != nullptr ? item->property("text").toString() : QString("<none>");
    }
    static void Type(const CWizPage& page, int id, const QString& text)
    {
        QWidget* item = page.GetDlgItem(id);
        // Setting the text from code emits textChanged but not textEdited, unlike real typing.
        if (auto* edit = qobject_cast<QLineEdit*>(item))
            edit->setText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(item)) {
            // A fixed list can only select an existing entry; text not found gives index -1, which
            // clears the selection without failing the test.
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(combo->findText(text));
        } else
            FAIL() << "no edit " << id;
    }
    // The files named prefix* in the temporary folder.
    std::vector<std::string> TempFiles(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // The folder also holds the registry and deposition.txt, so the prefix must be specific:
        // "dep" would match the source file too.
        for (const std::string& name : qvtest::FolderNames(m_dir.Path()))
            if (name.rfind(prefix, 0) == 0)
                out.push_back(name);
        return out;
    }

    // Declared first and so destroyed last, after the wizard and both environment overrides that
    // point into it.
    qvtest::TempDir m_dir;
    std::string source;
    PreviewSessionMgr sessions;
    ScriptedFactory factory;
    std::vector<std::string> shown;
    std::vector<unsigned> styles;
    std::deque<int> answers;
    std::unique_ptr<TextWizard> wizard;

private:
    // Released with the fixture's members, after TearDown, so the stores are closed there while
    // the variables still name the test's folder.
    std::unique_ptr<qvtest::ScopedEnv> m_registry;
    std::unique_ptr<qvtest::ScopedEnv> m_tmp;
    CTXSessionMgr* m_oldSessions = nullptr;
    SDReportHook m_oldHook;
};

}  // namespace textpages
