// IItemDataGroupDlgFn: the host's data-group dialog, which every properties
// page and dialog of the content wizards opens from its Groups button.
// CNoItemDataGroupDlgFn is the form for hosts without data groups: it shows
// nothing and reports itself disabled, so no Groups button appears.
//
// The parent window is an opaque handle here, so that Qt-free code can hold
// and pass the callback; the wizards' windows hand their QWidget*.
//
// Implemented by the host; called on the user-interface thread. The callback
// travels as a shared pointer, shared by the host and the pages.
#pragma once

#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <list>
#include <string>

// Data-type codes passed to ShowGroupsDialog.
inline constexpr int32_t kDataGroupTypeDocument = 12;
inline constexpr int32_t kDataGroupTypePleading = 19;
inline constexpr int32_t kDataGroupTypeResearch = 20;

class WIZARD_EXPORT IItemDataGroupDlgFn {
public:
    virtual ~IItemDataGroupDlgFn() = default;
    // Lets the user pick the item's data groups; groupIds is read and
    // updated in place. 1 when the user chose (OK).
    virtual int32_t ShowGroupsDialog(uint32_t itemId, int32_t dataType, const char* title,
                                     std::list<uint32_t>& groupIds, bool groupsChosen, void* parentWindow) = 0;
    // Whether data groups exist at all; false keeps every Groups button hidden.
    virtual bool IsEnabled() = 0;
};

class WIZARD_EXPORT CNoItemDataGroupDlgFn : public IItemDataGroupDlgFn {
public:
    // 2 (cancelled), nothing shown.
    int32_t ShowGroupsDialog(uint32_t, int32_t, const char*, std::list<uint32_t>&, bool, void*) override { return 2; }
    bool IsEnabled() override { return false; }
    // The state a bundle item's groups are in: always 2 (none to choose).
    int32_t GetDataGroupState(int32_t, const std::string&) const { return 2; }
};
