/*
 * Judges from the path text alone whether a case may lie where it does, and tells the user when it
 * may not. One object lives in a function-local slot: GetInstance makes and initializes it on
 * demand, DestroyInstance winds it down. CheckCaseLocation puts a path through two filters,
 * network prefix and then extension, and asks CCaseLocations for a folder to suggest once both
 * have matched.
 */
#include "caselib/framework/ui/binderprojectui.h"

#include "base/sdexception.h"
#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "repository/manager/caselocations.h"
#include "util/ui/messagebox.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace bndui {

namespace {
TInstanceSlot<CBinderProjectUI>& ProjectUISlot()
{
    static TInstanceSlot<CBinderProjectUI> slot;
    return slot;
}

std::string Lower(std::string text)
{
    // tolower needs an unsigned char value or EOF; an accented letter held in a signed char would
    // be negative and the call undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The file name's extension with its dot; empty when it has none.
std::string Extension(const std::string& path)
{
    const size_t name = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: in \\server\cases.qvp\Smith the dot is
    // at 14 and the separator at 18, so the result is empty.
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return {};
    return path.substr(dot);
}
}  // namespace

CBinderProjectUI* CBinderProjectUI::GetInstance()
{
    return ProjectUISlot().GetOrMake([] {
        std::unique_ptr<CBinderProjectUI> made(new CBinderProjectUI);
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CBinderProjectUI::DestroyInstance()
{
    // DeInitialize has to come first, while the object still exists; with no instance nothing
    // happens.
    if (CBinderProjectUI* instance = ProjectUISlot().Get()) {
        instance->DeInitialize();
        ProjectUISlot().Destroy();
    }
}

CBinderProjectUI::~CBinderProjectUI() = default;

bool CBinderProjectUI::Initialize()
{
    SDLOG_DEBUG("CBinderProjectUI Initialized");
    return true;
}

bool CBinderProjectUI::DeInitialize()
{
    SDLOG_DEBUG("CBinderProjectUI DeInitialized");
    return true;
}

bool CBinderProjectUI::CheckCaseLocation(const std::string& casePath, bool newCase)
{
    SDLOG_DEBUG("bool bndui::CBinderProjectUI::CheckCaseLocation(const std::string& casePath, bool newCase)");
    // compare clips its count to the text, so an empty or one-character path is merely unequal and
    // is accepted.
    if (casePath.compare(0, 2, "\\\\") != 0)
        return true;
    if (Lower(Extension(casePath)) != ".qvp")
        return true;
    std::string folder;
    NGRepos::CCaseLocations locations;
    // Unset, it still gives the default folder (and logs that).
    (void)locations.GetCasesFolder(folder);
    const std::string head = "Cases in the local repository should never be located on the network.\n";
    const std::string text =
        newCase ? head + "New local cases, including those resulting from an import, should be saved to a local "
                         "location such as '" + folder + "'."
                : head + "Local cases located on the network should be copied or moved to a local location such as '" +
                      folder + "' before attempting to open them.";
    SDShowReport(text, kMbOk | kMbIconHand);
    return false;
}

}  // namespace bndui
