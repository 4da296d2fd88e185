// Data groups: a named, stored selection of a case's content. For each of
// seven content types a group takes either every item (less some excluded
// ones) or an explicit list, and beside them a flag for the case's notes.
// A group lives in QvGroup (one row) and GroupMembers (one row per explicit
// member); CDataGroup is the group in memory with its load, save and
// delete, CGroupEvent the group event (type 8300) that a save or delete
// hands to its sender.
//
// A stored group only ever has select-all or explicit members: a save of a
// type that selects all but excludes some ids stores the other items one by
// one and takes that explicit list in memory as well.
//
// Ownership: a group belongs to its creator; the case database and the
// sender are not owned. Threads: the user-interface thread, with its case
// database. Failures: Load, Save and Delete throw CSDException* (type 3 for
// a database that cannot be read or a name already taken, type 7 for a
// batch that failed otherwise); nothing else throws but std::bad_alloc.
#pragma once

#include "binderdb/binderdb_export.h"
#include "util/eventbus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CBinderDB;

// The content types of a group, by the numbers every operation takes.
namespace EGroupCategory {
enum Type : int32_t {
    eTranscripts = 0,
    eDocuments = 1,
    ePleadings = 2,
    eResearch = 3,
    eOutlines = 4,
    eKeyFacts = 5,
    eCharacters = 6,
    eNotes = 7,  // a flag only: no members
};
// The types with members (0 to 6), and all of them (0 to 7).
inline constexpr int kMemberTypeCount = 7;
inline constexpr int kTypeCount = 8;
}  // namespace EGroupCategory

// The selection of one content type: every item but the excluded ids while
// the all flag is set, else exactly the included ids. The operations keep
// the id set not in use empty.
class BINDERDB_EXPORT CGroupContentSet {
public:
    // What GetState answers.
    enum EState : int { eStateNone = 0, eStateAll = 1, eStateSome = 2 };

    // All flag set, both id sets emptied.
    void SelectAll();
    // All flag cleared, both id sets emptied.
    void Clear();
    // With the all flag: on removes the id from the excluded ids, off adds
    // it there. Without: on adds it to the included ids, off removes it.
    void SetSelected(int32_t id, bool on);
    void Select(int32_t id) { SetSelected(id, true); }
    bool IsSelected(int32_t id) const;
    // The selection against the type's number of items. Without the all
    // flag an empty selection of an empty type counts as all.
    EState GetState(size_t total) const;
    // What a save passes: include true and the included ids without the all
    // flag; include false and the excluded ids with it. Ascending.
    void GetIdList(bool& include, std::vector<int32_t>& ids) const;
    // All flag cleared, exactly these ids included, nothing excluded.
    void SetExplicit(const std::set<int32_t>& ids);

    // The all flag with nothing excluded: how storage and events count
    // "all".
    bool SelectsAll() const { return m_bAll && m_excluded.empty(); }
    bool GetAllFlag() const { return m_bAll; }
    const std::set<int32_t>& GetIncluded() const { return m_included; }
    const std::set<int32_t>& GetExcluded() const { return m_excluded; }

    bool operator==(const CGroupContentSet& other) const = default;

private:
    bool m_bAll = false;
    std::set<int32_t> m_included;
    std::set<int32_t> m_excluded;
};

// A group change on the event bus. Codes 8 and 9 (before and after a
// delete) carry the group id only; 11 (added) and 13 (updated) the name,
// the selected ids of each type and its all flags. Clone is the base's.
class BINDERDB_EXPORT CGroupEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kDataGroup;
    static constexpr int32_t kDeleting = DrxEventCode::kBeforeDelete;
    static constexpr int32_t kDeleted = DrxEventCode::kDeleted;
    static constexpr int32_t kAdded = DrxEventCode::kAdded;
    static constexpr int32_t kUpdated = DrxEventCode::kChanged;

    CGroupEvent(int32_t code, int32_t groupId = -1, const std::string& name = {});

    int32_t GetGroupId() const { return m_nGroupId; }
    const std::string& GetGroupName() const { return m_strName; }
    // By content type (EGroupCategory numbers 0 to 6): the ids the group
    // selects; empty for a type that selects all or for a number out of
    // range.
    const std::set<int32_t>& GetIds(int type) const;
    void SetIds(int type, std::set<int32_t> ids);
    // By content type 0 to 7: whether it selects all (notes: the flag).
    bool GetAll(int type) const;
    void SetAll(int type, bool all);

private:
    int32_t m_nGroupId;
    std::string m_strName;
    // Transcripts, documents, research, pleadings, outlines, characters,
    // key facts.
    std::array<std::set<int32_t>, 7> m_ids;
    // Transcripts, documents, research, pleadings, key facts, characters,
    // notes, outlines.
    std::array<bool, 8> m_all{};
};

// Who carries a group's events to the bus (the data-group manager).
class BINDERDB_EXPORT ISendGroupEvent {
public:
    virtual ~ISendGroupEvent() = default;
    // The caller keeps the event.
    virtual void SendGroupEvent(CGroupEvent* event) = 0;
};

class BINDERDB_EXPORT CDataGroup {
public:
    static constexpr int32_t kNewGroupId = -1;
    // The name of a group made without one.
    static constexpr const char* kNewGroupName = "New Group";

    // "New Group", not stored, every type selecting all.
    CDataGroup();
    // The same under the name.
    explicit CDataGroup(const std::string& name);
    // The stored group of that id, read from db (nothing read without one:
    // empty content sets); name null leaves the name empty until the load.
    CDataGroup(int32_t groupId, const char* name, CBinderDB* db);
    // Copies everything but the characters flag (set in the copy).
    CDataGroup(const CDataGroup& other);
    CDataGroup& operator=(const CDataGroup& other);
    virtual ~CDataGroup();

    // Every type 0 to 6 enabled and selecting all (notes not consulted).
    virtual bool IsWholeCase() const;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    int32_t GetId() const { return m_nGroupId; }
    bool IsNew() const { return m_nGroupId == kNewGroupId; }
    bool IsLoaded() const { return m_bLoaded; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    // 11 or 13 after a save (the event's code); -1 before the first.
    int32_t GetChangeCode() const { return m_nChangeCode; }

    // The all-notes flag; false while notes are disabled unless told to
    // ignore that.
    bool GetAllNotes(bool ignoreEnabled = false) const;
    // Ignored while notes are disabled.
    void SetAllNotes(bool on);
    bool GetCharacterFlag() const { return m_bCharacterFlag; }
    // Ignored while characters are disabled.
    void SetCharacterFlag(bool on);
    void EnableAllTypes(bool on);
    // False above 7.
    bool IsTypeEnabled(int type) const;

    // The set of a type 0 to 6 (after EnsureLoaded with db) when the type
    // is enabled or ignoreEnabled; otherwise a set that is always empty
    // (emptied again on every call). Never null.
    CGroupContentSet* GetContentSet(int type, CBinderDB* db = nullptr, bool ignoreEnabled = false);
    // Types 0 to 6: SelectAll or Clear; 7: the notes flag. Nothing for a
    // disabled type.
    void SelectAll(int type, bool on);
    // Every enabled type as SelectAll does.
    void SelectAllTypes(bool on);
    // Clears the enabled flag of each type listed (numbers outside 0 to 7
    // skipped).
    void DisableTypes(const std::set<int32_t>& types);
    // Clears the selection of every disabled type (they stay disabled).
    void ClearDisabledTypes();
    bool AllKeyFactsSelected(CBinderDB* db, bool ignoreEnabled);

    // Reads the members once: from db for a stored group, else every type
    // selects all. Marked loaded even when the group's row is missing.
    void EnsureLoaded(CBinderDB* db);
    // False when the group has no row (nothing read); true, reading
    // nothing, when loaded already or without a database. Throws type 3
    // when a table cannot be opened.
    bool Load(CBinderDB* db);
    // Inserts a new group (code 11) or updates a stored one (13) with its
    // members in one batch, then sends the group event through sender
    // (when given). Throws type 3 when the name is taken ("The data group
    // '%s' already exists."), type 7 when the batch fails otherwise; the id
    // and the content sets are then as they were.
    void Save(CBinderDB* db, ISendGroupEvent* sender, bool useOnlyActiveCharacters);
    // Code 8, the delete batch, the id back to -1, code 9 (the events only
    // with a sender). Throws type 3 when the batch fails (the id kept; code
    // 8 already sent).
    void Delete(CBinderDB* db, ISendGroupEvent* sender);
    // Assigns, then forgets the id for mode 0, and for mode 1 when other is
    // not visible.
    void CopyFrom(const CDataGroup& other, int mode);

    // The ids a type selects, resolved against db: the included ids; with
    // the all flag and exclusions, every item of the type but those; with
    // select-all, none (the type takes all).
    std::set<int32_t> GetSelectedIds(int type, CBinderDB* db);
    // Builds the event of the change code and hands it to sender; nothing
    // without one.
    void SendGroupEvent(CBinderDB* db, ISendGroupEvent* sender);

private:
    // Change code -1, every type enabled, then EnsureLoaded.
    void SetUp(CBinderDB* db);

    bool m_bLoaded = false;
    std::string m_strName;
    int32_t m_nGroupId = kNewGroupId;
    std::array<bool, EGroupCategory::kTypeCount> m_abEnabled{};
    bool m_bAllNotes = false;
    bool m_bCharacterFlag = true;
    bool m_bVisible = true;
    int32_t m_nChangeCode = -1;
    std::array<CGroupContentSet, EGroupCategory::kMemberTypeCount> m_sets;
    CGroupContentSet m_emptySet;
};
