#include "bundlebuild/buildservices.h"

#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"

#include <string>

void RaiseNotInThisBuild(const char* what, const char* operation)
{
    const std::string text = std::string(what) + " is not available in this version.";
    THROW_SD_EXCEPTION(kSDErrorGeneral, text.c_str(), operation);
}

// ---------------------------------------------------------------- events

CBndCtrlEvent::CBndCtrlEvent(int32_t code, const CContentId& id) : CDrxEvent(kType, code), m_contentId(id) {}
CBndCtrlEvent::~CBndCtrlEvent() = default;

COCRUIEvent::COCRUIEvent(int32_t code) : CDrxEvent(kType, code) {}
COCRUIEvent::~COCRUIEvent() = default;

namespace cui {

namespace {

TInstanceSlot<CTxImportUI>& ImportSlot()
{
    static TInstanceSlot<CTxImportUI> slot;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- controllers

CTxImportUI::~CTxImportUI() = default;

CTxImportUI* CTxImportUI::GetInstance()
{
    return ImportSlot().GetOrMake([] { return std::unique_ptr<CTxImportUI>(new CTxImportUI()); });
}

void CTxImportUI::DestroyInstance()
{
    ImportSlot().Destroy();
}

bool CTxImportUI::AddTranscriptsToItem(int32_t, const CContentId&)
{
    RaiseNotInThisBuild("Updating a transcript from the transcript manager", "cui::CTxImportUI::AddTranscriptsToItem");
}

bool CTxImportUI::UpdateTranscriptFromFile(int32_t, const CContentId&)
{
    RaiseNotInThisBuild("Updating a transcript from a file", "cui::CTxImportUI::UpdateTranscriptFromFile");
}

}  // namespace cui

// ---------------------------------------------------------------- save as

CTranscriptSaveAsDlg::CTranscriptSaveAsDlg(int32_t format, const std::string& defaultName, QWidget*)
    : m_format(format), m_path(defaultName)
{
}

int CTranscriptSaveAsDlg::DoModal()
{
    RaiseNotInThisBuild("Saving a transcript in another form", "CTranscriptSaveAsDlg::DoModal");
}

// ---------------------------------------------------------------- exporters

bool CTxRtfWriter::Write(const std::string&, const std::string&, const std::string&)
{
    RaiseNotInThisBuild("Saving a transcript as rich text", "CTxRtfWriter::Write");
}

CExportProgressDlg::CExportProgressDlg(QWidget*) {}
CExportProgressDlg::~CExportProgressDlg() = default;

int CExportProgressDlg::Callback(const char*, const char*, int32_t, void*)
{
    RaiseNotInThisBuild("The export progress window", "CExportProgressDlg::Callback");
}

void CExportProgressDlg::SetProgress(const std::string&, const std::string&, int32_t)
{
    RaiseNotInThisBuild("The export progress window", "CExportProgressDlg::SetProgress");
}

void CExportProgressDlg::Destroy() {}
