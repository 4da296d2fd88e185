// The clip store: every clip of one transcript in the per-user settings,
// below the settings root:
//
//   MediaClips\<transcript id>\<n>   ClipComment   REG_SZ     description
//                                    ClipStart     REG_DWORD  clip range start (packed point)
//                                    ClipEnd       REG_DWORD  clip range end
//                                    DisplayStart  REG_DWORD  display range start
//                                    DisplayEnd    REG_DWORD  display range end
//
// n counts 0, 1, 2, ... in the order of the clip list; the first missing
// number ends the list. A description is stored with at most
// kMaxDescriptionChars characters, so that what is written reads back.
//
// The archiver is made on the stack for one call; the vector and the
// transcript id are bound only while the call runs. Every call that writes
// is one registry transaction, with its deletions in a SettingsBatch inside
// it: the store takes the call's writes whole or not at all, and the call
// answers false (the store as it was) when any of them failed. Made inside
// a caller's own batch, a call still commits on its own.
//
// The transcript id names a key: an id that is empty, holds a backslash or
// a zero byte, or is longer than a key name may be is refused (nothing read or written),
// so that no id reaches another transcript's clips.
//
// Threads: the user-interface thread, as the settings.
#pragma once

#include "util/settings.h"
#include "video/videoclipforui.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CVideoClipForUIArchiver : public CDrxSettings {
public:
    // The longest description the store keeps (Windows-1252 characters).
    static constexpr size_t kMaxDescriptionChars = 4096;
    // The longest transcript id that makes a key name.
    static constexpr size_t kMaxTranscriptIdChars = 255;

    CVideoClipForUIArchiver();
    ~CVideoClipForUIArchiver() override;

    // Whether the id can name a transcript's key (see above).
    static bool IsStorableTranscriptId(const std::string& id);

    // Appends the transcript's stored clips to clips, in store order; a
    // missing value, or one too large for its field, reads as its default
    // (empty text, 0), ranges come out ordered. False, with nothing
    // appended, for an id the store refuses and for a store that cannot be
    // read (never taken for one without clips).
    bool LoadClips(std::vector<CVideoClipForUI>& clips, const std::string& transcriptId);

    // Whether the store holds exactly the keys 0 .. count - 1 for the
    // transcript (after a load of count clips: no key beyond a gap, which a
    // later change would bring back into the list).
    static bool IsDense(const std::string& transcriptId, size_t count);

    // Replaces the transcript's clips with clips: its key deleted and the
    // list written, in one batch.
    [[nodiscard]] bool SaveClips(const std::vector<CVideoClipForUI>& clips, const std::string& transcriptId);

    // The changes of a list whose store held storedCount clips: the clips
    // from index first on are written (an added clip: first is its index;
    // a removal: the index of the first row removed, the rows after it
    // renumbered), and the keys from clips.size() up to storedCount are
    // deleted. One batch.
    [[nodiscard]] bool StoreRows(const std::vector<CVideoClipForUI>& clips, const std::string& transcriptId,
                                 size_t first, size_t storedCount);

    // The removal of the stored clips at the given indices (ascending, each
    // below storedCount): their keys deleted and the keys after them
    // renamed down, values untouched, in one batch. False, with nothing
    // changed, for indices out of order or range.
    [[nodiscard]] bool StoreRemovals(const std::string& transcriptId, const std::vector<size_t>& removed,
                                     size_t storedCount);
    // The descriptions of the clips at the given indices alone (one value
    // each), in one batch.
    [[nodiscard]] bool StoreDescriptions(const std::vector<CVideoClipForUI>& clips, const std::string& transcriptId,
                                         const std::vector<size_t>& indices);

    // The settings operations. Save and Load work on the bound vector and
    // id; both fail when no vector is bound or the id is refused.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    // "MediaClips\<transcript id>\<current number>".
    std::string GetKeyName() const override;

    // The transcript's key below the root, "MediaClips\<id>".
    static std::string TranscriptKeyName(const std::string& transcriptId);

private:
    void Unbind();

    const std::vector<CVideoClipForUI>* m_pSaveClips = nullptr;
    std::vector<CVideoClipForUI>* m_pLoadClips = nullptr;
    std::string m_strTranscriptId;
    int32_t m_nClip = 0;
};
