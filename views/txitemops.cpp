#include "views/txitemops.h"

#include "bundlebuild/buildservices.h"
#include "print/ui/printui.h"
#include "transcript/auxdata.h"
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
        case Group::Update:
        case Group::Signature:
        case Group::Remove:
            // Bundle building's import, signature and transcript
            // controllers are not part of this build.
            return false;
        }
        return false;
    }

    void PageSetup(const CContentId& id, int32_t layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == 2)
            print->PageSetupWordIndexForContent(id.GetIdText(), 0);
        else
            print->PageSetup(id.GetIdText(), 0, layout, parent);
    }
    void PrintPreview(const CContentId& id, int32_t layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == 2)
            print->PreviewWordIndexForContent(id.GetIdText(), 0);
        else
            print->PrintPreview(id.GetIdText(), 0, layout, false, parent);
    }
    void Print(const CContentId& id, int32_t layout, QWidget* parent) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        if (layout == 2)
            print->PrintWordIndexForContent(id.GetIdText(), 0);
        else
            print->Print(id.GetIdText(), 0, layout, false, parent);
    }
    void PrintAuxPage(CTXAuxData& aux, const CContentId& id, int32_t kind, int32_t action) override
    {
        cui::CPrintUI* print = cui::CPrintUI::GetInstance();
        const std::string& text = id.GetIdText();
        if (kind == 0) {
            if (action == 0)
                print->PageSetupCoverPage(aux, text);
            else if (action == 1)
                print->PreviewCoverPage(aux, text);
            else
                print->PrintCoverPage(aux, text);
        } else {
            if (action == 0)
                print->PageSetupErrataSheet(aux, text);
            else if (action == 1)
                print->PreviewErrataSheet(aux, text);
            else
                print->PrintErrataSheet(aux, text);
        }
    }
    void SaveTranscriptAs(int32_t format, const CContentId& id, QWidget* parent) override
    {
        Controller("Saving a transcript").SaveTranscriptAs(format, id, parent);
    }
    void SaveBundleAs(int32_t format, const CContentId& id, bool offerList) override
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
        cui::CTxImportUI::GetInstance()->UpdateTranscriptFromFile(0, id);
    }
    void ShowProperties(const CContentId& id, QWidget* parent, bool readOnly) override
    {
        Controller("The transcript properties").TranscriptProperties(id, parent, readOnly);
    }
    void ShowAuxPageDialog(CTXAuxData& aux, int32_t kind) override
    {
        cui::CTxOpsUI& ops = Controller(kind == 0 ? "The cover page" : "The errata sheet");
        if (kind == 0)
            ops.ShowCoverPage(aux);
        else
            ops.ShowErrataSheet(aux);
    }
    void ShowSignatureDialog(const CContentId& id, QWidget* parent, bool viewerEdition) override
    {
        if (viewerEdition) {
            CPubSignatureDlg dialog(id, 0, 0, parent, 0, 0, 1);
            dialog.DoModal();
        } else {
            CSignatureDlg dialog(id.GetIdText(), 0, 0, parent, 0, 0, 1);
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
