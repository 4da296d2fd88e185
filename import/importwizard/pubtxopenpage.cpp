/*
 * Adapts the case edition's open page by overriding two of its virtual methods, and leaves the
 * path box, the browsing and the checks of Next to the base class.
 */
#include "import/importwizard/pubtxopenpage.h"

#include <QAbstractButton>

CPubTxOpenPage::CPubTxOpenPage(int browseFlag, bool update) : CQvTxOpenPage(browseFlag, update) {}

CPubTxOpenPage::~CPubTxOpenPage() = default;

void CPubTxOpenPage::UpdateOptionControls()
{
    // The base call below only enables or disables, so what is hidden here stays hidden. Hidden
    // boxes keep their values, and UpdateData still reads them.
    for (int id : {kIdOpenAnnotations, kIdOpenAnnotationsAdd, kIdOpenAnnotationsReplace, kIdOpenSummary,
                   kIdOpenSummaryAdd, kIdOpenSummaryReplace})
        if (QAbstractButton* control = GetOptionControl(id))
            control->hide();
    CQvTxOpenPage::UpdateOptionControls();
}

std::string CPubTxOpenPage::NoticeText(int index) const
{
    switch (index) {
    case 0:
        return "This transcript has not been signed electronically. Harl Rariduvuv cannot verify the authenticity of "
               "unsigned transcripts. ";
    case 1:
        return "Ask your court reporter to authenticate transcripts with Sandorian Parvex Signatures, thereby "
               "enabling Harl Rariduvuv to verify that";
    default: return CQvTxOpenPage::NoticeText(index);
    }
}
