// What the importer tests share: a source bundle made in a folder of the
// test (bundle.xml through the bundle model, transcripts built byte by byte,
// text packages, video and link documents), scripted import prompts that
// record the progress, and small transcript helpers.
#pragma once

#include "bundlebuild/bundledatautil.h"
#include "bundlebuild/tests/ctlrfixture.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/txctlr.h"
#include "ptxfixture.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace importtest {

// A transcript file of pages of questions and answers.
inline void WriteTranscript(const std::string& path, uint32_t pages, const std::string& scratch)
{
    ptxfixture::Spec spec;
    for (uint32_t n = 1; n <= pages; ++n)
        spec.pages.push_back(ptxfixture::QaPage(n, 8, true));
    ASSERT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, scratch)));
}

// Page count of a transcript file through a session manager of its own;
// -1 when it does not open.
inline int PageCount(const std::string& path)
{
    CTXSessionMgr manager;
    CTXFile* file = manager.OpenSession(path);
    if (file == nullptr)
        return -1;
    const int pages = file->GetPageCount();
    (void)manager.CloseSession(file);  // the transcript was only read
    return pages;
}

// The progress a run showed, and the replace questions it asked.
struct PromptLog {
    std::string caption;
    int32_t range = 0;
    int32_t units = 0;
    std::vector<std::string> messages;
    std::vector<std::string> asked;  // the names asked about
    int windows = 0;
};

class ImportProgress : public IImportProgressWindow {
public:
    ImportProgress(PromptLog& log, int cancelAfterSteps) : m_log(log), m_cancelAfter(cancelAfterSteps) {}
    void Start(const std::string& caption, int32_t range) override
    {
        m_log.caption = caption;
        m_log.range = range;
    }
    void SetMessage(const std::string& text) override
    {
        if (m_log.messages.empty() || m_log.messages.back() != text)
            m_log.messages.push_back(text);
    }
    void SetDetail(const std::string&) override {}
    void Step(int32_t units) override
    {
        m_log.units += units;
        ++m_steps;
    }
    bool IsCancelled() const override { return m_cancelAfter >= 0 && m_steps >= m_cancelAfter; }

private:
    PromptLog& m_log;
    int m_cancelAfter;
    int m_steps = 0;
};

// Answers the replace questions in order (the last one again when they
// run out); installed for its lifetime.
class ImportPrompts : public IBundleImportPrompts {
public:
    explicit ImportPrompts(std::deque<int> answers = {kReplaceYes}, int cancelAfterSteps = -1)
        : m_answers(std::move(answers)), m_cancelAfter(cancelAfterSteps), m_before(SetBundleImportPrompts(this))
    {
    }
    ~ImportPrompts() override { SetBundleImportPrompts(m_before); }
    std::unique_ptr<IImportProgressWindow> CreateProgress(QWidget*) override
    {
        ++log.windows;
        return std::make_unique<ImportProgress>(log, m_cancelAfter);
    }
    int ConfirmReplace(const std::string& name, const std::string&, const std::string&, QWidget*) override
    {
        log.asked.push_back(name);
        const int answer = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
        return answer;
    }
    PromptLog log;

private:
    std::deque<int> m_answers;
    int m_cancelAfter;
    IBundleImportPrompts* m_before;
};

// One transcript of a source bundle.
struct SourceTranscript {
    std::string guid;
    std::string name;
    bool media = false;
    bool withVideo = true;  // the video document is there when media is set
    bool withLinks = true;
    uint32_t pages = 2;
    bool draft = false;
};

// One exhibit of a source bundle, with or without an older version in
// Exhibits/V1.
struct SourceExhibit {
    std::string guid;
    std::string name;
    bool olderVersion = false;
};

// Writes a bundle in folder: bundle.xml with the records, the files below
// "Transcripts", "Video", "Links" and "Exhibits" (the folder names as the
// bundle manager writes them).
class SourceBundle {
public:
    SourceBundle(const std::string& folder, const std::string& scratch) : m_folder(folder), m_scratch(scratch)
    {
        for (const char* sub : {"", "/Transcripts", "/Video", "/Links", "/Exhibits", "/Exhibits/V1"})
            ::mkdir((folder + sub).c_str(), 0700);
    }
    std::string XmlPath() const { return m_folder + "/bundle.xml"; }
    std::string File(const std::string& relative) const { return m_folder + "/" + relative; }

    void Write(const std::vector<SourceTranscript>& transcripts, const std::vector<SourceExhibit>& exhibits,
               const std::function<void(const std::string& path, const std::string& guid, const std::string& name)>&
                   makePackage)
    {
        CPubBundle bundle;
        ASSERT_TRUE(bundle.SetDocumentPath(XmlPath()));
        for (const SourceTranscript& t : transcripts) {
            CPubBundleTranscript record;
            record.strGuid = t.guid;
            record.strName = t.name;
            record.strType = "court transcript";
            record.date = COleDateTime(2020, 3, 4, 0, 0, 0);
            record.strPath = ".\\Transcripts\\" + t.guid + ".ptx";
            record.strPathType = "RELATIVE";
            record.bIsMediaPresent = t.media;
            record.bIsDraft = t.draft;
            record.nPID = 0;
            ASSERT_TRUE(bundle.AddTranscript(record));
            WriteTranscript(File("Transcripts/" + t.guid + ".ptx"), t.pages, m_scratch);
            if (t.media && t.withVideo)
                qvtest::WriteText(File("Video/" + t.guid + ".xml"), "<VideoEx>" + t.name + "</VideoEx>");
            if (t.withLinks)
                qvtest::WriteText(File("Links/" + t.guid + ".xml"), "<Links>" + t.name + "</Links>");
        }
        for (const SourceExhibit& e : exhibits) {
            CPubBundleExhibit record;
            record.strGuid = e.guid;
            record.strExhibitName = e.name;
            record.strExhibitTitle = e.name + " title";
            CPubBundleLocator locator;
            locator.strPath = "\\Exhibits\\" + e.guid + ".pex";
            locator.strPathType = "RELATIVE";
            locator.strImageType = "PEX";
            record.AddLocator(locator);
            ASSERT_TRUE(bundle.AddExhibit(record));
            makePackage(File("Exhibits/" + e.guid + ".pex"), e.guid, e.name);
            if (e.olderVersion)
                qvtest::WriteText(File("Exhibits/V1/" + e.guid + ".pex"), "older version of " + e.name);
        }
    }

private:
    std::string m_folder;
    std::string m_scratch;
};

// The open bundle of BundleFixture with the controllers the importers use,
// and the importer's first record.
class ImportFixture : public ctlrtest::BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        ::mkdir(P("source").c_str(), 0700);
        ::mkdir(P("scratch").c_str(), 0700);
    }
    void TearDown() override
    {
        cui::CPubDocController::DestroyInstance();
        cui::CTxCtlr::DestroyInstance();
        BundleFixture::TearDown();
    }
    SourceBundle Source() { return SourceBundle(P("source"), P("scratch")); }
    void WriteSource(const std::vector<SourceTranscript>& transcripts, const std::vector<SourceExhibit>& exhibits)
    {
        Source().Write(transcripts, exhibits, [this](const std::string& path, const std::string& guid,
                                                     const std::string& name) { MakePackage(path, guid, name); });
    }
    CTxImportDataList Items(uint32_t flags = kImportRunTranscripts | kImportRunExhibits)
    {
        CTxImportData first;
        first.dwFlags = flags;
        first.strSourcePath = P("source/bundle.xml");
        first.nKind = kTxSourceOtherBundle;
        return {first};
    }
    std::string TranscriptFile(const std::string& guid) const { return m_folder + "/Transcripts/" + guid + ".ptx"; }
    std::string VideoFile(const std::string& guid) const { return m_folder + "/Video/" + guid + ".xml"; }
    std::string LinksFile(const std::string& guid) const { return m_folder + "/Links/" + guid + ".xml"; }
};

}  // namespace importtest
