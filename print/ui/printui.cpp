#include "print/ui/printui.h"

#include "print/ui/pubwiprinthandler.h"

#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "image/ui/imagedraw.h"
#include "platform/ui/modal.h"
#include "util/ui/qttext.h"

#include <QVBoxLayout>


namespace cui {

namespace {
TInstanceSlot<CPrintUI>& Slot()
{
    static TInstanceSlot<CPrintUI> slot;
    return slot;
}
}  // namespace

CPrintUI* CPrintUI::GetInstance()
{
    return Slot().GetOrMake([] {
        // The word index's controls make their print handler through it.
        InstallPubWIPrintHandler();
        return std::make_unique<CPrintUI>();
    });
}

void CPrintUI::DestroyInstance()
{
    Slot().Destroy();
}

bool CPrintUI::HasInstance()
{
    return Slot().Get() != nullptr;
}

bool CPrintUI::PageSetup(const std::string&, int, int, QWidget*)
{
    return false;
}

bool CPrintUI::PrintPreview(const std::string&, int, int, bool, QWidget*)
{
    return false;
}

bool CPrintUI::Print(const std::string&, int, int, bool, QWidget*)
{
    return false;
}

bool CPrintUI::PageSetupWordIndexForContent(const std::string&, int) { return false; }
bool CPrintUI::PreviewWordIndexForContent(const std::string&, int) { return false; }
bool CPrintUI::PrintWordIndexForContent(const std::string&, int) { return false; }
bool CPrintUI::PageSetupCoverPage(CTXAuxData&, const std::string&) { return false; }
bool CPrintUI::PreviewCoverPage(CTXAuxData&, const std::string&) { return false; }
bool CPrintUI::PrintCoverPage(CTXAuxData&, const std::string&) { return false; }
bool CPrintUI::PageSetupErrataSheet(CTXAuxData&, const std::string&) { return false; }
bool CPrintUI::PreviewErrataSheet(CTXAuxData&, const std::string&) { return false; }
bool CPrintUI::PrintErrataSheet(CTXAuxData&, const std::string&) { return false; }

}  // namespace cui

QPoint CQvXTPPopupBar::PopupPosition(const QRect& button) const
{
    // 2: below the button, its left edges aligned; otherwise to the right.
    if (m_nPlacement == 2)
        return button.bottomLeft() + QPoint(0, 1);
    return button.topRight() + QPoint(1, 0);
}
