#include "views/txitemops.h"

#include "bundlebuild/buildservices.h"
#include "bundlebuild/ui/signaturedlg.h"
#include "print/ui/printui.h"
#include "transcript/stream/auxdata.h"
#include "views/txops.h"

namespace {

using NavTreeItems::ITxItemOperations;

class CProgramTxItemOperations : public ITxItemOperations {
public:
    bool IsAvailable(Group group) const override
    {
        switch (group) {
        case Group::SaveTranscript:
        case Group::SaveBundle:
        case Group::Properties: return cui::CTxOpsUI::GetInstance() != nullptr;
        case Group::CoverPageDialog: {
            const cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
            return ops != nullptr && ops->CanShowCoverPages();
        }
        case Group::Print:
        case Group::CoverPagePrint:
            return cui::CPrintUI::IsAvailable();
        case Group::Update: return cui::CTxImportUI::GetInstance() != nullptr;
        case Group::Signature:
        case Group::Remove:
            // Bundle building's signature and transcript controllers are
            // not part of this build.
            return false;
        }
        return false;
    }

    void PageSetup(const CContentId& id, TxPrintLayout layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == TxPrintLayout::WordIndex)
            print->PageSetupWordIndexForContent(id.GetIdText(), 0);
        else
            print->PageSetup(id.GetIdText(), CPubDataTypes::Transcript, layout, parent);
    }
    void PrintPreview(const CContentId& id, TxPrintLayout layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == TxPrintLayout::WordIndex)
            print->PreviewWordIndexForContent(id.GetIdText(), 0);
        else
            print->PrintPreview(id.GetIdText(), CPubDataTypes::Transcript, layout, false, parent);
    }
    void Print(const CContentId& id, TxPrintLayout layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == TxPrintLayout::WordIndex)
            print->PrintWordIndexForContent(id.GetIdText(), 0);
        else
            print->Print(id.GetIdText(), CPubDataTypes::Transcript, layout, false, parent);
    }
    void PrintAuxPage(CTXAuxData& aux, const CContentId& id, TxAuxPage page, TxPrintAction action) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        const std::string& text = id.GetIdText();
        const bool cover = page == TxAuxPage::CoverPage;
        switch (action) {
        case TxPrintAction::PageSetup:
            cover ? print->PageSetupCoverPage(aux, text) : print->PageSetupErrataSheet(aux, text);
            break;
        case TxPrintAction::Preview:
            cover ? print->PreviewCoverPage(aux, text) : print->PreviewErrataSheet(aux, text);
            break;
        case TxPrintAction::Print:
            cover ? print->PrintCoverPage(aux, text) : print->PrintErrataSheet(aux, text);
            break;
        }
    }
    void SaveTranscriptAs(TxSaveFormat format, const CContentId& id, QWidget* parent) override
    {
        Controller("Saving a transcript").SaveTranscriptAs(format, id, parent);
    }
    void SaveBundleAs(BundleSaveFormat format, const CContentId& id, bool offerList) override
    {
        CContentId target = id;
        Controller("Saving the bundle").SaveBundleAs(format, target, nullptr, offerList);
    }
    void UpdateFromTranscriptManager(const CContentId& id) override
    {
        cui::CTxImportUI::GetInstance()->AddTranscriptsToItem(0, id);
    }
    void UpdateFromFile(const CContentId& id) override
    {
        cui::CTxImportUI::GetInstance()->UpdateTranscript(nullptr, id);
    }
    void ShowProperties(const CContentId& id, QWidget* parent, bool readOnly) override
    {
        Controller("The transcript properties").TranscriptProperties(id, parent, readOnly);
    }
    void ShowAuxPageDialog(CTXAuxData& aux, TxAuxPage page) override
    {
        const bool cover = page == TxAuxPage::CoverPage;
        cui::CTxOpsUI& ops = Controller(cover ? "The cover page" : "The errata sheet");
        if (cover)
            ops.ShowCoverPage(aux);
        else
            ops.ShowErrataSheet(aux);
    }
    void ShowSignatureDialog(const CContentId& id, QWidget* parent, bool viewerEdition) override
    {
        if (viewerEdition) {
            CPubSignatureDlg dialog(id, nullptr, 0, parent, 0, 0, 0);
            dialog.DoModal();
        } else {
            CSignatureDlg dialog(id, nullptr, 0, parent, 0, 0, 0);
            dialog.DoModal();
        }
    }
    void RemoveTranscript(const CContentId& id) override { cui::CTxCtlr::GetInstance()->RemoveTranscript(id); }

private:
    static cui::CTxOpsUI& Controller(const char* what)
    {
        cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
        if (!ops)
            RaiseNotInThisBuild(what, "CTxOpsUI::GetInstance");
        return *ops;
    }
};

}  // namespace

ITxItemOperations& ProgramTxItemOperations()
{
    static CProgramTxItemOperations program;
    return program;
}
