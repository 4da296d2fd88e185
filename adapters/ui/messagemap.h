// Command targets and their static message maps: command id -> handler,
// update id -> update handler, window message id -> handler, with ranges.
// A class's map chains to its base's; lookups walk from the most derived
// class upwards and the first entry that matches wins.
//
// A window declares its map in its class with QV_DECLARE_MESSAGE_MAP() and
// fills it in its source file:
//
//   QV_BEGIN_MESSAGE_MAP(CMyPage, CTabPage)
//     QV_ON_COMMAND(ID_WINDOW_CLOSE_ALL, OnCloseAll)
//     QV_ON_UPDATE_COMMAND(ID_WINDOW_CLOSE_ALL, OnUpdateCloseAll)
//     QV_ON_MESSAGE(3030, OnGetSelected)
//   QV_END_MESSAGE_MAP()
//
// Threads: the user-interface thread. A CSDException* that leaves a handler
// is caught at dispatch (see DispatchGuarded); nothing else is caught.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CCmdTarget;

// What an update handler says about a command; a field left unset keeps the
// user-interface element as it is.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_id(id) {}
    int Id() const { return m_id; }

    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(bool on = true) { m_checked = on; }
    void SetText(std::string text) { m_text = std::move(text); }

    const std::optional<bool>& Enabled() const { return m_enabled; }
    const std::optional<bool>& Checked() const { return m_checked; }
    const std::optional<std::string>& Text() const { return m_text; }

private:
    int m_id;
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    std::optional<std::string> m_text;
};

struct CMessageMapEntry {
    enum class Kind { Command, Update, Message };
    Kind kind;
    int first;
    int last;
    // Exactly one of these is set, by kind.
    std::function<void(CCmdTarget&, int id)> command;
    std::function<void(CCmdTarget&, CCmdUI&)> update;
    std::function<intptr_t(CCmdTarget&, intptr_t, intptr_t)> message;

    bool Covers(Kind k, int id) const { return kind == k && first <= id && id <= last; }

    template <class T>
    static CMessageMapEntry Command(int id, void (T::*fn)())
    {
        return {Kind::Command, id, id, [fn](CCmdTarget& t, int) { (static_cast<T&>(t).*fn)(); }, {}, {}};
    }
    template <class T>
    static CMessageMapEntry CommandRange(int first, int last, void (T::*fn)(int))
    {
        return {Kind::Command, first, last, [fn](CCmdTarget& t, int id) { (static_cast<T&>(t).*fn)(id); }, {}, {}};
    }
    template <class T>
    static CMessageMapEntry Update(int first, int last, void (T::*fn)(CCmdUI&))
    {
        return {Kind::Update, first, last, {}, [fn](CCmdTarget& t, CCmdUI& ui) { (static_cast<T&>(t).*fn)(ui); }, {}};
    }
    template <class T>
    static CMessageMapEntry Message(int id, intptr_t (T::*fn)(intptr_t, intptr_t))
    {
        return {Kind::Message, id, id, {}, {},
                [fn](CCmdTarget& t, intptr_t w, intptr_t l) { return (static_cast<T&>(t).*fn)(w, l); }};
    }
};

struct CMessageMap {
    const CMessageMap* base;  // null for the root
    std::vector<CMessageMapEntry> entries;

    // The first entry of the kind covering id, this map first, then the bases.
    const CMessageMapEntry* Find(CMessageMapEntry::Kind kind, int id) const;
};

// Anything commands can be routed to: windows, panes, toolbars, controllers.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    static const CMessageMap& StaticMessageMap();
    virtual const CMessageMap& GetMessageMap() const { return StaticMessageMap(); }

    // Runs the command's handler (ui null) or its update handler (ui
    // given), offering it to RouteBefore's targets, then this target's map,
    // then RouteAfter's; true when a handler was found.
    virtual bool OnCmdMsg(int id, CCmdUI* ui);
    // True when this target, or one on its own route, has a command handler
    // for id; nothing runs.
    virtual bool HasCommandHandler(int id) const;

    // Targets this one passes commands on to: a page's panes before its own
    // map, a toolbar's window after its own.
    virtual std::vector<CCmdTarget*> RouteBefore() const { return {}; }
    virtual std::vector<CCmdTarget*> RouteAfter() const { return {}; }

    // Window messages: the handler's answer, or nullopt when the map has none.
    std::optional<intptr_t> OnWndMsg(int message, intptr_t wParam, intptr_t lParam);
};

// Runs fn; a CSDException* (or another CException*) leaving it is shown
// through the report hook and freed. Answers false when one was caught.
bool DispatchGuarded(const std::function<void()>& fn);

#define QV_DECLARE_MESSAGE_MAP()                                 \
public:                                                          \
    static const CMessageMap& StaticMessageMap();                \
    const CMessageMap& GetMessageMap() const override { return StaticMessageMap(); }

#define QV_BEGIN_MESSAGE_MAP(Class, Base)                        \
    const CMessageMap& Class::StaticMessageMap()                 \
    {                                                            \
        using ThisClass = Class;                                 \
        static const CMessageMap map{&Base::StaticMessageMap(), {
#define QV_END_MESSAGE_MAP() \
    }};                      \
    return map;              \
    }

#define QV_ON_COMMAND(id, fn) CMessageMapEntry::Command<ThisClass>((id), &ThisClass::fn),
#define QV_ON_COMMAND_RANGE(first, last, fn) CMessageMapEntry::CommandRange<ThisClass>((first), (last), &ThisClass::fn),
#define QV_ON_UPDATE_COMMAND(id, fn) CMessageMapEntry::Update<ThisClass>((id), (id), &ThisClass::fn),
#define QV_ON_UPDATE_COMMAND_RANGE(first, last, fn) CMessageMapEntry::Update<ThisClass>((first), (last), &ThisClass::fn),
#define QV_ON_MESSAGE(id, fn) CMessageMapEntry::Message<ThisClass>((id), &ThisClass::fn),
