#include "platform/ui/messagemap.h"

#include "base/sdexception.h"

const CMessageMapEntry* CMessageMap::Find(CMessageMapEntry::Kind kind, int id) const
{
    for (const CMessageMap* map = this; map != nullptr; map = map->base)
        for (const CMessageMapEntry& entry : map->entries)
            if (entry.Covers(kind, id))
                return &entry;
    return nullptr;
}

const CMessageMap& CCmdTarget::StaticMessageMap()
{
    static const CMessageMap map{nullptr, {}};
    return map;
}

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* ui)
{
    const CMessageMap& map = GetMessageMap();
    if (ui != nullptr) {
        const CMessageMapEntry* entry = map.Find(CMessageMapEntry::Kind::Update, id);
        if (entry == nullptr)
            return false;
        entry->update(*this, *ui);
        return true;
    }
    const CMessageMapEntry* entry = map.Find(CMessageMapEntry::Kind::Command, id);
    if (entry == nullptr)
        return false;
    entry->command(*this, id);
    return true;
}

bool CCmdTarget::HasCommandHandler(int id) const
{
    return GetMessageMap().Find(CMessageMapEntry::Kind::Command, id) != nullptr;
}

std::optional<intptr_t> CCmdTarget::OnWndMsg(int message, intptr_t wParam, intptr_t lParam)
{
    const CMessageMapEntry* entry = GetMessageMap().Find(CMessageMapEntry::Kind::Message, message);
    if (entry == nullptr)
        return std::nullopt;
    intptr_t result = 0;
    if (!DispatchGuarded([&] { result = entry->message(*this, wParam, lParam); }))
        return 0;
    return result;
}

bool DispatchGuarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (CSDException* e) {
        ReportSDException(e, nullptr, true);
        return false;
    }
}
