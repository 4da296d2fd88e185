// The wizard's Sanction database step: the Qt-free import
// (core/sanctionimport.h) run over the wizard's progress window, message
// box, plain-text road, temporary folder and auxiliary data.
#include "import/importwizard/qvtxwiz.h"

#include "bundle/ziptemp.h"
#include "import/importwizard/core/sanctionimport.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "util/messagebox.h"
#include "util/xerr.h"
#include "util/xfilesys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <optional>

namespace {

// The wait cursor for the whole step; the plain-text road's own cursors
// nest inside it.
class SanctionWaitCursor {
public:
    SanctionWaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~SanctionWaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    SanctionWaitCursor(const SanctionWaitCursor&) = delete;
    SanctionWaitCursor& operator=(const SanctionWaitCursor&) = delete;

private:
    bool m_on;
};

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Message 108 naming the folder the file was to go in. It says the whole
// failure: what the file layer left in the error state on the way is not
// shown again after it.
void ShowNoTempFileIn(const std::string& folder)
{
    XErrClear();
    std::string text = kTxiNoTempFile;
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, folder);
    MessageBoxF("%s", text.c_str());
}

class CWizardSanctionHost : public ISanctionImportHost {
public:
    CWizardSanctionHost(CQVTxImportWiz& wizard, SSanctionImportContext& context)
        : m_wizard(wizard), m_context(context)
    {
    }

    void ShowProgress(int32_t total, const std::string& caption, const std::string& message,
                      const std::string& detail) override
    {
        m_wizard.ShowProgress(total, caption, message, detail);
    }
    void UpdateProgress(int32_t step, const std::string& detail, const std::string& message) override
    {
        m_wizard.UpdateProgress(step, detail.c_str(), message.empty() ? nullptr : message.c_str());
    }
    void CloseProgress() override { m_wizard.CloseProgress(); }
    void ShowMessage(const std::string& text) override { MessageBoxF("%s", text.c_str()); }

    bool PreParseText(const std::string& path) override
    {
        preParseCalled = true;
        m_wizard.m_strSourcePath = m_context.sourcePath;
        return m_wizard.PreParseText(path);
    }
    bool ConvertText(STXImportSource& source, int32_t keepAuxData) override
    {
        // 0: the Info row gave no layout, the measured one stays.
        if (m_context.nFirstPage != 0)
            m_wizard.m_nStartPage = m_context.nFirstPage;
        if (m_context.nLinesPerPage != 0)
            m_wizard.m_nLinesPerPage = m_context.nLinesPerPage;
        m_wizard.m_bRowsAreWholeLines = true;
        converted = m_wizard.ConvertText(source, keepAuxData != 0);
        m_wizard.m_bRowsAreWholeLines = false;
        return converted;
    }
    std::string GetWorkingOutputPath() override { return m_wizard.m_strConvertedPath; }

    bool preParseCalled = false;
    bool converted = false;

private:
    CQVTxImportWiz& m_wizard;
    SSanctionImportContext& m_context;
};

}  // namespace

bool CQVTxImportWiz::ImportSanction(CTxImportDataList& sources)
{
    SanctionWaitCursor wait;
    if (sources.empty())
        return false;
    if (!m_pTempFolder)
        m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    SSanctionImportContext context;
    context.tempFolder = m_pTempFolder->GetPath();
    // Without the folder the text file would land in the working directory.
    if (context.tempFolder.empty()) {
        ShowNoTempFileIn(GetTempFolderPath());
        return false;
    }
    // The record the conversion keeps (keep-aux), so the Info row's
    // properties survive it.
    context.auxData = &m_aux;
    std::optional<CTXSessionMgr> ownSessions;
    context.sessionMgr = GetSessionManager();
    if (context.sessionMgr == nullptr)
        context.sessionMgr = &ownSessions.emplace();

    const size_t before = sources.size();
    CWizardSanctionHost host(*this, context);
    const bool imported = ImportSanctionDatabase(sources, context, host);
    // Clean-up removes these and nothing else of the run (the database is
    // the user's).
    for (const std::string& path : context.writtenFiles)
        RecordWrittenFile(path);
    if (imported)
        return true;

    // The text or XML file the step writes could not be written: the core
    // only logs that, so the user is told here. Failures of the plain-text
    // road were reported by it.
    if (sources.size() > before) {
        if (!host.preParseCalled)
            ShowNoTempFileIn(context.tempFolder);
        else if (host.converted)
            ShowNoTempFileIn(FolderPart(sources.back().strVideoPath));
    }
    return false;
}
