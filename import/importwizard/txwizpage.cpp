/*
 * Supplies the transcript import pages with their heading and subheading from one fixed table
 * keyed by template id. The constructor stores both texts in the page, and the static functions
 * run the same lookup without needing a page.
 */
#include "import/importwizard/txwizpage.h"

namespace {

struct STxPageTexts {
    int templateId;
    const char* heading;
    const char* subheading;
};

// Ids must stay unique, since the search stops at the first match; row order is otherwise free.
constexpr STxPageTexts kTxPageTexts[] = {
    {kIddTxRepaginate, "Advanced Repagination", "Select the appropriate options to reformat the imported transcript"},
    {kIddTxOpen, "Transcript File", "Select the transcript file to import"},
    {kIddTxOpenPub, "Transcript File", "Select the transcript file to import"},
    {kIddTxLayout, "Import Details", "Match the starting page and lines per page to the transcript layout"},
    {kIddTxSummary, "Import Summary", "To import another transcript, click Again"},
    {kIddTxConfirm, "Import Confirm", "Make sure that the imported transcript matches the original"},
    {kIddTxProperties, "Transcript Properties", "Add the transcript details"},
    {kIddTxAdvanced1, "Advanced Options", "Enter line number details"},
    {kIddTxAdvanced2, "Advanced Options", "Enter page number and header/footer details"},
};

// The result points into the static table, so it stays valid and must not be freed; an id without
// a row gives null.
const STxPageTexts* FindTexts(int templateId)
{
    for (const STxPageTexts& texts : kTxPageTexts) {
        if (texts.templateId == templateId)
            return &texts;
    }
    return nullptr;
}

}  // namespace

CTXWizPage::CTXWizPage(int templateId) : CWizPage(templateId)
{
    // Assigned in the body because an inherited member cannot go in the initializer list.
    m_heading = HeadingFor(templateId);
    m_subheading = SubheadingFor(templateId);
}

CTXWizPage::~CTXWizPage() = default;

std::string CTXWizPage::HeadingFor(int templateId)
{
    const STxPageTexts* texts = FindTexts(templateId);
    // Id 334 gives "Import Details"; 335 has no row and gets the fallback text.
    return texts != nullptr ? texts->heading : "Heading text";
}

std::string CTXWizPage::SubheadingFor(int templateId)
{
    const STxPageTexts* texts = FindTexts(templateId);
    return texts != nullptr ? texts->subheading : "Subheading text goes here";
}
