/*
 * Finds and runs the handlers that command targets declare in their message maps. Commands and
 * update requests travel depth first through OnCmdMsg, while window messages look only in the
 * target's own map chain. DispatchGuarded is the boundary where framework exceptions from handlers
 * are reported.
 */
#include "adapters/ui/messagemap.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

// Within one map the order of entries decides: a range 100 to 199 listed before a single entry for
// 150 also takes 150.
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
    // The null base ends the walk in Find. Being a function-local static, the map is built when a
    // derived map first asks for its address, whatever the order of source files.
    static const CMessageMap map{nullptr, {}};
    return map;
}

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* ui)
{
    for (CCmdTarget* target : RouteBefore())
        if (target != nullptr && target->OnCmdMsg(id, ui))
            return true;
    const CMessageMap& map = GetMessageMap();
    if (const CMessageMapEntry* entry =
            map.Find(ui != nullptr ? CMessageMapEntry::Kind::Update : CMessageMapEntry::Kind::Command, id)) {
        if (ui != nullptr)
            entry->update(*this, *ui);
        else
            entry->command(*this, id);
        // True means a handler was found, even if an update handler left every field unset.
        return true;
    }
    for (CCmdTarget* target : RouteAfter())
        if (target != nullptr && target->OnCmdMsg(id, ui))
            return true;
    return false;
}

bool CCmdTarget::HasCommandHandler(int id) const
{
    auto anyOf = [id](const std::vector<CCmdTarget*>& targets) {
        for (const CCmdTarget* target : targets)
            if (target != nullptr && target->HasCommandHandler(id))
                return true;
        return false;
    };
    return GetMessageMap().Find(CMessageMapEntry::Kind::Command, id) != nullptr || anyOf(RouteBefore()) ||
           anyOf(RouteAfter());
}

std::optional<intptr_t> CCmdTarget::OnWndMsg(int message, intptr_t wParam, intptr_t lParam)
{
    const CMessageMapEntry* entry = GetMessageMap().Find(CMessageMapEntry::Kind::Message, message);
    if (entry == nullptr)
        return std::nullopt;
    intptr_t result = 0;
    // After a reported exception the message counts as answered with 0; nullopt is kept for a map
    // without a handler.
    if (!DispatchGuarded([&] { result = entry->message(*this, wParam, lParam); }))
        return 0;
    return result;
}

bool DispatchGuarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        return false;
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
        return false;
    }
}
