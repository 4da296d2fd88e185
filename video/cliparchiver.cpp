#include "video/cliparchiver.h"

#include "base/sdlogger.h"
#include "platform/registry/registry.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <optional>

namespace reg = platform::registry;

namespace {

constexpr const char* kClipsKey = "MediaClips";
constexpr const char* kLocation = "Registry";

// A settings object over one key name, for deleting it inside a batch.
class CKeySettings : public CDrxSettings {
public:
    explicit CKeySettings(std::string keyName) : m_keyName(std::move(keyName)) {}
    std::string GetKeyName() const override { return m_keyName; }

private:
    std::string m_keyName;
};

std::string ClipKeyName(const std::string& transcriptId, size_t number)
{
    return CVideoClipForUIArchiver::TranscriptKeyName(transcriptId) + "\\" + std::to_string(number);
}

// The values of one clip key, read without creating anything. A value
// that is missing, or too large for its field, reads as its default; a
// read the store cannot answer fails the whole load, so that a store that
// could not be read is never taken for one without clips.
class CClipKeyReader {
public:
    enum class EOpen { kOpened, kMissing, kFailed };

    EOpen Open(const std::string& transcriptId, size_t number)
    {
        const std::optional<std::string> root = SettingsRootKeyPath();
        if (!root)
            return EOpen::kFailed;
        reg::HKEY key = nullptr;
        const reg::Status status = reg::OpenKey(
            reg::HKEY_CURRENT_USER, *root + "\\" + ClipKeyName(transcriptId, number), reg::KEY_READ, &key);
        if (status == reg::ERROR_FILE_NOT_FOUND)
            return EOpen::kMissing;
        if (status != reg::ERROR_SUCCESS)
            return EOpen::kFailed;
        m_key.reset(key);
        return EOpen::kOpened;
    }

    // The text up to its first zero, when it fits with its zero in room.
    std::string Text(const char* name, size_t room)
    {
        std::vector<uint8_t> data(room);
        uint32_t size = static_cast<uint32_t>(room);
        const reg::Status status = reg::QueryValue(m_key.get(), name, nullptr, data.data(), &size);
        if (status != reg::ERROR_SUCCESS) {
            Note(status);
            return {};
        }
        size_t length = 0;
        while (length < size && data[length] != 0)
            ++length;
        if (length >= room)
            return {};  // no room left for the zero
        return std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    }

    // A value of at most four bytes, little-endian, zeros above.
    uint32_t Dword(const char* name)
    {
        uint8_t data[4] = {0, 0, 0, 0};
        uint32_t size = sizeof data;
        const reg::Status status = reg::QueryValue(m_key.get(), name, nullptr, data, &size);
        if (status != reg::ERROR_SUCCESS) {
            Note(status);
            return 0;
        }
        return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    }

    bool Failed() const { return m_bFailed; }

private:
    void Note(reg::Status status)
    {
        if (status != reg::ERROR_FILE_NOT_FOUND && status != reg::ERROR_MORE_DATA)
            m_bFailed = true;
    }

    reg::UniqueKey m_key;
    bool m_bFailed = false;
};

// A REG_DWORD's bytes.
struct Dword {
    explicit Dword(uint32_t value)
        : bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)}
    {
    }
    uint8_t bytes[4];
};

std::string StoredDescription(const std::string& description)
{
    return description.size() > CVideoClipForUIArchiver::kMaxDescriptionChars
               ? description.substr(0, CVideoClipForUIArchiver::kMaxDescriptionChars)
               : description;
}

// One change of the store as one registry transaction: whole or not at
// all. The deletions go through the settings, in a SettingsBatch inside
// it; the values are written on keys opened once per clip (a clip's five
// values in one call), and those calls join the transaction as every
// registry call of this thread does while it lives.
class CStoreChange {
public:
    explicit CStoreChange(const std::string& transcriptId) : m_strTranscriptId(transcriptId)
    {
        m_bOk = m_transaction.State() == reg::ERROR_SUCCESS;
    }

    void WriteClip(size_t number, const CVideoClipForUI& clip)
    {
        reg::UniqueKey key = ClipKey(number);
        if (!key) {
            m_bOk = false;
            return;
        }
        const CTranscriptRange& range = clip.GetClipRange();
        const CTranscriptRange& display = clip.GetDisplayRange();
        // REG_SZ with its terminating zero; REG_DWORDs little-endian.
        const std::string comment = StoredDescription(clip.GetDescription());
        const Dword points[4] = {Dword(range.GetStart().GetPacked()), Dword(range.GetEnd().GetPacked()),
                                 Dword(display.GetStart().GetPacked()), Dword(display.GetEnd().GetPacked())};
        const reg::ValueData values[] = {
            {"ClipComment", reg::REG_SZ, comment.c_str(), static_cast<uint32_t>(comment.size() + 1)},
            {"ClipStart", reg::REG_DWORD, points[0].bytes, sizeof points[0].bytes},
            {"ClipEnd", reg::REG_DWORD, points[1].bytes, sizeof points[1].bytes},
            {"DisplayStart", reg::REG_DWORD, points[2].bytes, sizeof points[2].bytes},
            {"DisplayEnd", reg::REG_DWORD, points[3].bytes, sizeof points[3].bytes},
        };
        m_bOk = m_bOk && reg::SetValues(key.get(), values, std::size(values)) == reg::ERROR_SUCCESS;
    }

    void WriteDescription(size_t number, const std::string& description)
    {
        reg::UniqueKey key = ClipKey(number);
        m_bOk = m_bOk && key &&
                reg::SetString(key.get(), "ClipComment", StoredDescription(description)) == reg::ERROR_SUCCESS;
    }

    // The clip stored as number from takes the number to, values and all.
    void RenameClip(size_t from, size_t to)
    {
        m_bOk = m_bOk && TranscriptKey() &&
                reg::RenameKey(m_transcript.get(), std::to_string(from), std::to_string(to)) == reg::ERROR_SUCCESS;
    }

    // A missing key is as good as deleted; the batch answers at Commit.
    void DeleteClip(size_t number) { (void)CKeySettings(ClipKeyName(m_strTranscriptId, number)).DeleteSettingsKey(); }
    // A transcript without a key has nothing to delete (and the settings
    // would say "Key not found." on standard output).
    void DeleteTranscript()
    {
        m_transcript.reset();
        const std::optional<std::string> root = SettingsRootKeyPath();
        reg::HKEY key = nullptr;
        if (!root || reg::OpenKey(reg::HKEY_CURRENT_USER,
                                  *root + "\\" + CVideoClipForUIArchiver::TranscriptKeyName(m_strTranscriptId),
                                  reg::KEY_READ, &key) != reg::ERROR_SUCCESS) {
            m_bOk = m_bOk && root.has_value();
            return;
        }
        reg::CloseKey(key);
        // the key was just found; the batch's Commit answers for the delete
        (void)CKeySettings(CVideoClipForUIArchiver::TranscriptKeyName(m_strTranscriptId)).DeleteSettingsKey();
    }

    void Fail() { m_bOk = false; }

    // False, and nothing of the change stored, when any part failed.
    bool Commit()
    {
        m_transcript.reset();
        if (!m_bOk)
            return false;
        const bool settings = m_batch.Commit();
        return settings && m_transaction.Commit() == reg::ERROR_SUCCESS;
    }

private:
    // The clip's key, made when missing.
    reg::UniqueKey ClipKey(size_t number)
    {
        if (!m_bOk || !TranscriptKey())
            return {};
        reg::HKEY key = nullptr;
        if (reg::CreateKey(m_transcript.get(), std::to_string(number), reg::KEY_ALL_ACCESS, &key) != reg::ERROR_SUCCESS)
            return {};
        return reg::UniqueKey(key);
    }

    // The transcript's key, made when missing; false when it cannot be.
    bool TranscriptKey()
    {
        if (m_transcript)
            return true;
        const std::optional<std::string> root = SettingsRootKeyPath();
        reg::HKEY key = nullptr;
        if (!root || reg::CreateKey(reg::HKEY_CURRENT_USER,
                                    *root + "\\" + CVideoClipForUIArchiver::TranscriptKeyName(m_strTranscriptId),
                                    reg::KEY_ALL_ACCESS, &key) != reg::ERROR_SUCCESS)
            return false;
        m_transcript.reset(key);
        return true;
    }

    // Declared first: begun first, ended last.
    reg::Transaction m_transaction;
    SettingsBatch m_batch;
    std::string m_strTranscriptId;
    reg::UniqueKey m_transcript;
    bool m_bOk = true;
};

}  // namespace

CVideoClipForUIArchiver::CVideoClipForUIArchiver() = default;

CVideoClipForUIArchiver::~CVideoClipForUIArchiver() = default;

bool CVideoClipForUIArchiver::IsStorableTranscriptId(const std::string& id)
{
    // A zero would end the key name early: the id would name its prefix.
    return !id.empty() && id.size() <= kMaxTranscriptIdChars && id.find('\\') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

std::string CVideoClipForUIArchiver::TranscriptKeyName(const std::string& transcriptId)
{
    return std::string(kClipsKey) + "\\" + transcriptId;
}

std::string CVideoClipForUIArchiver::GetKeyName() const
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", m_nClip);
    return TranscriptKeyName(m_strTranscriptId) + "\\" + number;
}

void CVideoClipForUIArchiver::Unbind()
{
    m_pSaveClips = nullptr;
    m_pLoadClips = nullptr;
    m_strTranscriptId.clear();
    m_nClip = 0;
}

bool CVideoClipForUIArchiver::IsDense(const std::string& transcriptId, size_t count)
{
    const std::optional<std::string> root = SettingsRootKeyPath();
    if (!root || !IsStorableTranscriptId(transcriptId))
        return false;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, *root + "\\" + TranscriptKeyName(transcriptId), reg::KEY_READ, &key) !=
        reg::ERROR_SUCCESS)
        return count == 0;
    size_t keys = 0;
    std::string name;
    while (reg::EnumKey(key, static_cast<uint32_t>(keys), &name) == reg::ERROR_SUCCESS)
        ++keys;
    reg::CloseKey(key);
    // The numbers 0 .. count - 1 are there (the load walked them): any other
    // key lies beyond them.
    return keys == count;
}

bool CVideoClipForUIArchiver::LoadClips(std::vector<CVideoClipForUI>& clips, const std::string& transcriptId)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    m_pLoadClips = &clips;
    m_strTranscriptId = transcriptId;
    const bool loaded = Load(kLocation);
    Unbind();
    return loaded;
}

bool CVideoClipForUIArchiver::SaveClips(const std::vector<CVideoClipForUI>& clips, const std::string& transcriptId)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    m_pSaveClips = &clips;
    m_strTranscriptId = transcriptId;
    const bool saved = Save(kLocation);
    Unbind();
    return saved;
}

bool CVideoClipForUIArchiver::Load(const char* location)
{
    if (m_pLoadClips == nullptr || !IsStorableTranscriptId(m_strTranscriptId) || !CDrxSettings::Load(location))
        return false;
    std::vector<CVideoClipForUI> loaded;
    for (size_t n = 0;; ++n) {
        CClipKeyReader reader;
        const CClipKeyReader::EOpen opened = reader.Open(m_strTranscriptId, n);
        if (opened == CClipKeyReader::EOpen::kMissing)
            break;
        m_nClip = static_cast<int32_t>(n);
        if (opened == CClipKeyReader::EOpen::kFailed) {
            SDLogPPErrorF("The video clips of transcript %s could not be read.", m_strTranscriptId.c_str());
            return false;
        }
        // Room for the longest description and its terminating zero.
        std::string description = reader.Text("ClipComment", kMaxDescriptionChars + 1);
        const CTranscriptPoint clipStart(reader.Dword("ClipStart"));
        const CTranscriptPoint clipEnd(reader.Dword("ClipEnd"));
        const CTranscriptPoint displayStart(reader.Dword("DisplayStart"));
        const CTranscriptPoint displayEnd(reader.Dword("DisplayEnd"));
        if (reader.Failed()) {
            SDLogPPErrorF("The video clips of transcript %s could not be read.", m_strTranscriptId.c_str());
            return false;
        }
        loaded.emplace_back(CTranscriptRange(clipStart, clipEnd), CTranscriptRange(displayStart, displayEnd),
                            std::move(description));
    }
    m_pLoadClips->insert(m_pLoadClips->end(), loaded.begin(), loaded.end());
    return true;
}

bool CVideoClipForUIArchiver::Save(const char* location)
{
    if (m_pSaveClips == nullptr || !IsStorableTranscriptId(m_strTranscriptId) || !CDrxSettings::Save(location))
        return false;
    // The old clips go and the new ones come in one change: a failure
    // midway leaves the old clips, never an emptied or half-written list.
    CStoreChange change(m_strTranscriptId);
    change.DeleteTranscript();
    for (size_t n = 0; n < m_pSaveClips->size(); ++n)
        change.WriteClip(n, (*m_pSaveClips)[n]);
    const bool stored = change.Commit();
    if (!stored)
        SDLogPPErrorF("The video clips of transcript %s could not be saved.", m_strTranscriptId.c_str());
    return stored;
}

bool CVideoClipForUIArchiver::StoreRows(const std::vector<CVideoClipForUI>& clips, const std::string& transcriptId,
                                        size_t first, size_t storedCount)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (!IsStorableTranscriptId(transcriptId) || SettingsRootKeyPath() == std::nullopt)
        return false;
    CStoreChange change(transcriptId);
    for (size_t n = first; n < clips.size(); ++n)
        change.WriteClip(n, clips[n]);
    for (size_t n = clips.size(); n < storedCount; ++n)
        change.DeleteClip(n);
    const bool stored = change.Commit();
    if (!stored)
        SDLogPPErrorF("The video clips of transcript %s could not be stored.", transcriptId.c_str());
    return stored;
}

bool CVideoClipForUIArchiver::StoreRemovals(const std::string& transcriptId, const std::vector<size_t>& removed,
                                            size_t storedCount)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (!IsStorableTranscriptId(transcriptId) || SettingsRootKeyPath() == std::nullopt || removed.empty() ||
        !std::is_sorted(removed.begin(), removed.end()) ||
        std::adjacent_find(removed.begin(), removed.end()) != removed.end() || removed.back() >= storedCount)
        return false;
    CStoreChange change(transcriptId);
    // Upwards: each clip's new number was freed by a removal or by the clip
    // below it moving down.
    size_t gone = 0;
    for (size_t n = removed.front(); n < storedCount; ++n) {
        if (gone < removed.size() && removed[gone] == n) {
            change.DeleteClip(n);
            ++gone;
        } else {
            change.RenameClip(n, n - gone);
        }
    }
    const bool stored = change.Commit();
    if (!stored)
        SDLogPPErrorF("The video clips of transcript %s could not be stored.", transcriptId.c_str());
    return stored;
}

bool CVideoClipForUIArchiver::StoreDescriptions(const std::vector<CVideoClipForUI>& clips,
                                                const std::string& transcriptId, const std::vector<size_t>& indices)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (!IsStorableTranscriptId(transcriptId) || SettingsRootKeyPath() == std::nullopt)
        return false;
    CStoreChange change(transcriptId);
    for (size_t n : indices) {
        if (n < clips.size())
            change.WriteDescription(n, clips[n].GetDescription());
        else
            change.Fail();
    }
    const bool stored = change.Commit();
    if (!stored)
        SDLogPPErrorF("The video clip descriptions of transcript %s could not be stored.", transcriptId.c_str());
    return stored;
}
