/*
 * Keeps lists of link scripts and link formats in a profile file, and reads them back either from
 * numbered keys with one value per property or from an older form that packs an entry into one
 * comma-separated value. A save collects its changes in a ProfileBatch and writes them in one
 * call, deleting the keys of entries that are gone. That matters because a load of the numbered
 * keys stops at the first unusable slot and would otherwise pick up leftovers. Loads append to the
 * list without emptying it. Scripts must be loaded before whatever refers to them by index, since
 * default indexes are checked against the script count.
 */
#include "binderdb/autolinkscripts.h"

#include "base/sdlogger.h"
#include "platform/profile/profile.h"

#include <cstdio>
#include <deque>

namespace prof = platform::profile;

namespace {

// Includes the terminator, so a value read back has at most 255 characters.
constexpr uint32_t kBufferSize = 256;

// A missing key and an empty value both come back as an empty string; callers cannot tell them
// apart.
std::string ReadText(const std::string& section, const std::string& key, const std::string& file) {
    char buffer[kBufferSize] = {};
    prof::GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer, kBufferSize, file.c_str());
    return buffer;
}

// The result is signed because -1 is a stored value, meaning no default.
int32_t ReadNumber(const std::string& section, const std::string& key, int32_t fallback, const std::string& file) {
    return static_cast<int32_t>(prof::GetPrivateProfileInt(section.c_str(), key.c_str(), fallback, file.c_str()));
}

// Prefix AutoHLVwr, index 3 and name ScriptName give AutoHLVwr3ScriptName. Saving and loading must
// build the same key, so both go through here.
std::string Indexed(const std::string& prefix, int index, const char* name) {
    return prefix + std::to_string(index) + name;
}

// The file name and extension of a path.
std::string FileNameOf(const std::string& path) {
    // Both separators count, so a/b\c.qsl gives c.qsl. A path that ends in a separator gives an
    // empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The changes of one save, applied to the file at once: it holds all of
// them or none.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string section) : m_section(std::move(section)) {}
    void Set(std::string key, std::string value) {
        m_texts.push_back(std::move(key));
        // The key's address is taken before the value is added, while back() still refers to the
        // key.
        const char* k = m_texts.back().c_str();
        m_texts.push_back(std::move(value));
        m_writes.push_back({m_section.c_str(), k, m_texts.back().c_str()});
    }
    void Delete(std::string key) {
        m_texts.push_back(std::move(key));
        // The null value marks a deletion; an empty string from Set remains a write.
        m_writes.push_back({m_section.c_str(), m_texts.back().c_str(), nullptr});
    }
    // Nothing reaches the file before this call. With no changes collected it is still made, with
    // a count of 0.
    bool Write(const std::string& file) const {
        return prof::WritePrivateProfileEntries(file.c_str(), m_writes.data(), m_writes.size());
    }

private:
    // The writes point at this string too, so it must not change once a change has been collected.
    std::string m_section;
    // A deque's push_back leaves its elements in place. A vector would move the strings as it
    // grows, and short strings often keep their characters inside the object, so pointers in
    // m_writes would dangle. A copied batch would have the same trouble, as its writes would still
    // point into the source.
    std::deque<std::string> m_texts;  // stable addresses for the writes
    std::vector<prof::ProfileWrite> m_writes;
};

// Goes through the full range of slots whatever the list's size: with two scripts, slots 0 and 1
// are written and the rest up to kMaxSaved are deleted. Scripts past the limit are logged and left
// out, and the save goes on.
void AddScripts(ProfileBatch& batch, const CScriptDescriptionVector& list) {
    if (list.size() > static_cast<size_t>(CScriptDescriptionVector::kMaxSaved)) {
        char text[128];
        std::snprintf(text, sizeof text, "Vector exceeds size limit - only the first %d entries will be saved.",
                      CScriptDescriptionVector::kMaxSaved);
        SDLOG_ERROR(text);
    }
    const std::string& prefix = list.Prefix();
    for (int i = 0; i < CScriptDescriptionVector::kMaxSaved; ++i) {
        if (static_cast<size_t>(i) < list.size()) {
            const CScriptDescription& s = list[static_cast<size_t>(i)];
            batch.Set(Indexed(prefix, i, "IsAppScript"), s.m_bIsAppScript ? "1" : "0");
            batch.Set(Indexed(prefix, i, "ScriptName"), s.m_strScriptName);
            // An application script is stored by file name alone, since ResolveAppScripts puts the
            // folder in front again; other scripts keep their full path.
            batch.Set(Indexed(prefix, i, "ScriptPath"),
                      s.m_bIsAppScript ? FileNameOf(s.m_strScriptPath) : s.m_strScriptPath);
            batch.Set(Indexed(prefix, i, "ScriptDisplayPath"), s.m_strScriptDisplayPath);
        } else {
            for (const char* name : {"IsAppScript", "ScriptName", "ScriptPath", "ScriptDisplayPath"})
                batch.Delete(Indexed(prefix, i, name));
        }
    }
}

}  // namespace

namespace bnd {

// Makes a text fit for one field of a comma-separated value: "50%,a" becomes "50%25%2Ca". The
// percent sign must be encoded too, or a literal "%2C" in the text would decode to a comma.
std::string EncodeAutoLinkField(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up are not negative: they would pass the test for control
    // characters and give a wrong index into hex.
    for (unsigned char c : text) {
        if (c == '%' || c == ',' || c < 0x20 || c == 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Accepts upper and lower case digits. A percent sign without two hex digits after it fails the
// whole field and leaves text empty, so no half-decoded text gets out. An empty field succeeds
// with empty text.
bool DecodeAutoLinkField(const std::string& field, std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    text.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            text += field[i];
            continue;
        }
        // The bound checks that both digits exist: "%2C" has size 3 and 2 < 3 passes, giving 2 *
        // 16 + 12 = 44, a comma. "%2" fails the bound, high is -1 and low is then not read.
        const int high = i + 2 < field.size() ? digit(field[i + 1]) : -1;
        const int low = high >= 0 ? digit(field[i + 2]) : -1;
        if (low < 0) {
            text.clear();
            return false;
        }
        text += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step skips the percent sign.
        i += 2;
    }
    return true;
}

// Counts fields from 0 and returns them still encoded, so an encoded comma does not split a field.
// For "a,,c", field 1 is empty. Asking past the end gives the last field, so field 5 of "a,b" is
// "b" and a caller cannot detect a missing field by an empty result.
std::string GetAutoLinkField(const std::string& value, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            break;  // past the last field: the last
        start = comma + 1;
    }
    const size_t end = value.find(',', start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace bnd

namespace {

// A field of the older form in plain text; an empty field is empty.
std::string OldField(const std::string& value, int n) {
    const std::string field = bnd::GetAutoLinkField(value, n);
    std::string text;
    // The result of decoding is not needed: on failure text is already empty, so a damaged field
    // reads like an empty one.
    if (!field.empty())
        bnd::DecodeAutoLinkField(field, text);
    return text;
}

}  // namespace

// --- CLinkFormat, CScriptDescription ---------------------------------------

void CLinkFormat::SetDefaultScriptNum(int32_t script, int32_t scriptCount) {
    // With a scriptCount of 3, the values -1, 0, 1 and 2 are kept; 3 or -2 falls back to -1, the
    // disabled state.
    if (script == -1 || (script >= 0 && script < scriptCount)) {
        m_nDefaultScript = script;
        return;
    }
    SDLOG_WARN("A Default Auto Link Script set back to <disabled> as the original script could not be found in the "
               "registry.");
    m_nDefaultScript = -1;
}

bool CLinkFormat::operator==(const CLinkFormat& other) const {
    return m_nMinSize == other.m_nMinSize && m_nMaxSize == other.m_nMaxSize &&
           m_strLeftDelim == other.m_strLeftDelim && m_strRightDelim == other.m_strRightDelim &&
           m_nDefaultScript == other.m_nDefaultScript;
}

void CScriptDescription::Clear() {
    m_bIsAppScript = false;
    m_strScriptName.clear();
    m_strScriptPath.clear();
    m_strScriptDisplayPath.clear();
}

// Derived from the path, so it has to run again whenever the path changes: a/b.qsl shows as
// "b.qsl", quotes included.
void CScriptDescription::RebuildDisplayPath() {
    m_strScriptDisplayPath = "\"" + FileNameOf(m_strScriptPath) + "\"";
}

// --- CScriptDescriptionVector ----------------------------------------------

CScriptDescriptionVector::CScriptDescriptionVector(std::string section, std::string prefix)
    : m_strSection(std::move(section)), m_strPrefix(std::move(prefix)) {}

void CScriptDescriptionVector::Assign(const CScriptDescriptionVector& other) {
    // The cast selects the plain vector assignment, which copies the elements; the two names
    // follow separately. After this, Save writes under the other list's section and prefix.
    static_cast<std::vector<CScriptDescription>&>(*this) = other;
    m_strSection = other.m_strSection;
    m_strPrefix = other.m_strPrefix;
}

// Order counts, because default scripts are stored as positions in the list. The section and
// prefix are not compared.
bool CScriptDescriptionVector::IsEqual(const CScriptDescriptionVector& other) const {
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i) {
        const CScriptDescription& a = (*this)[i];
        const CScriptDescription& b = other[i];
        if (a.m_strScriptDisplayPath != b.m_strScriptDisplayPath || a.m_strScriptPath != b.m_strScriptPath ||
            a.m_strScriptName != b.m_strScriptName)
            return false;
    }
    return true;
}

// The section and prefix stay, so the list can be loaded again afterwards.
void CScriptDescriptionVector::Clear() { clear(); }

bool CScriptDescriptionVector::Save(const std::string& file) {
    SDLOG_DEBUG("CScriptDescriptionVector::Save");
    ProfileBatch batch(m_strSection);
    AddScripts(batch, *this);
    return batch.Write(file);
}

// Reads slots from 0 and stops at the first unusable one, so a gap hides the scripts after it;
// AddScripts writes without gaps for this reason. The result is true however many scripts were
// found.
bool CScriptDescriptionVector::Load(const std::string& file) {
    SDLOG_DEBUG("CScriptDescriptionVector::Load");
    for (int i = 0; i < kMaxSaved; ++i) {
        CScriptDescription s;
        s.m_bIsAppScript = ReadText(m_strSection, Indexed(m_strPrefix, i, "IsAppScript"), file) == "1";
        s.m_strScriptName = ReadText(m_strSection, Indexed(m_strPrefix, i, "ScriptName"), file);
        s.m_strScriptPath = ReadText(m_strSection, Indexed(m_strPrefix, i, "ScriptPath"), file);
        s.m_strScriptDisplayPath = ReadText(m_strSection, Indexed(m_strPrefix, i, "ScriptDisplayPath"), file);
        if (!s.IsUsable()) {
            // A wholly empty slot is the normal end of the list; the warning is for a slot that
            // has some text but is not usable.
            if (!s.m_strScriptName.empty() || !s.m_strScriptPath.empty() || !s.m_strScriptDisplayPath.empty())
                SDLOG_WARN("Partial exhibit link script found in registry and discarded.");
            SDLOG_DEBUG("CScriptDescriptionVector::Load Complete index = " + std::to_string(i));
            break;
        }
        // The profile reader drops the display path's quotes: it is the
        // path's file name in quotes by definition.
        s.RebuildDisplayPath();
        SDLOG_DEBUG("Exhibit Linking Script Loaded " + s.m_strScriptName + " " + s.m_strScriptPath + " " +
                    s.m_strScriptDisplayPath);
        push_back(std::move(s));
    }
    return true;
}

// Reads one value per script, with the name in field 0 and the path in field 1. Unlike Load it
// skips an unusable slot and goes on, so gaps do no harm.
bool CScriptDescriptionVector::LoadFromQVT(const std::string& file) {
    SDLOG_DEBUG("CScriptDescriptionVector::LoadFromQVT");
    for (int i = 0; i < 10; ++i) {
        const std::string value = ReadText(m_strSection, m_strPrefix + std::to_string(i), file);
        CScriptDescription s;
        s.m_strScriptName = OldField(value, 0);
        if (s.m_strScriptName.empty()) {
            if (!value.empty())
                SDLOG_ERROR("Failed to decode script description [" + value + "]");
            continue;
        }
        s.m_strScriptPath = OldField(value, 1);
        // A separator or a drive colon marks a script with its own location. A bare name is taken
        // as an application script, and its display path is left to ResolveAppScripts.
        if (s.m_strScriptPath.find_first_of("/\\:") != std::string::npos)
            s.RebuildDisplayPath();
        else
            s.m_bIsAppScript = true;
        if (s.IsUsable())
            push_back(std::move(s));
    }
    return true;
}

// Points application scripts at the scripts folder under baseFolder, which must end in a separator
// because none is added. Foo.dll becomes baseFolder + "scripts/Foo.qsl", and a second run on that
// path gives the same result.
void CScriptDescriptionVector::ResolveAppScripts(const std::string& baseFolder) {
    for (CScriptDescription& s : *this) {
        if (!s.m_bIsAppScript)
            continue;
        std::string title = FileNameOf(s.m_strScriptPath);
        // For a quoted name such as "Foo.dll" the opening quote is removed here; the closing one
        // goes with the extension, as everything from the last dot is cut.
        if (!title.empty() && title.front() == '"')
            title.erase(0, 1);
        const size_t dot = title.find_last_of('.');
        if (dot != std::string::npos)
            title.erase(dot);
        s.m_strScriptPath = baseFolder + "scripts/" + title + ".qsl";
        s.RebuildDisplayPath();
    }
}

// --- CExhibitLinkVector, CAutoLinkVector -----------------------------------

CExhibitLinkVector::CExhibitLinkVector() : CScriptDescriptionVector("Exhibits", "ExhibitVwr") {}

void CExhibitLinkVector::Clear() {
    CScriptDescriptionVector::Clear();
    // An empty list has no valid index, so the default goes back to none.
    m_nDefaultLinker = -1;
}

bool CExhibitLinkVector::Save(const std::string& file) {
    SDLOG_DEBUG("CExhibitLinkVector::Save");
    ProfileBatch batch(m_strSection);
    // The default goes into the same batch as the scripts, so the index in the file matches the
    // list saved with it.
    batch.Set("DefaultApp", std::to_string(m_nDefaultLinker));
    AddScripts(batch, *this);
    return batch.Write(file);
}

bool CExhibitLinkVector::Load(const std::string& file) {
    SDLOG_DEBUG("CExhibitLinkVector::Load");
    const bool ok = CScriptDescriptionVector::Load(file);
    LoadDefaultLinker(file);
    return ok;
}

bool CExhibitLinkVector::LoadFromQVT(const std::string& file) {
    SDLOG_DEBUG("CExhibitLinkVector::LoadFromQVT");
    const bool ok = CScriptDescriptionVector::LoadFromQVT(file);
    LoadDefaultLinker(file);
    return ok;
}

// Must run after the scripts are in the list: while size() is 0, an index of 0 or more would be
// reset to -1. A missing key also gives -1.
void CExhibitLinkVector::LoadDefaultLinker(const std::string& file) {
    SetDefaultLinker(ReadNumber(m_strSection, "DefaultApp", -1, file));
}

void CExhibitLinkVector::CopyFrom(const CExhibitLinkVector& other) {
    Assign(other);
    // Copied without a range check, since the list it points into has just been copied with it.
    m_nDefaultLinker = other.m_nDefaultLinker;
}

bool CExhibitLinkVector::Equals(const CExhibitLinkVector& other) const {
    return m_nDefaultLinker == other.m_nDefaultLinker && IsEqual(other);
}

void CExhibitLinkVector::SetDefaultLinker(int32_t index) {
    // With two scripts, -1, 0 and 1 are accepted. The index is tested for its sign before the
    // cast, because a negative number would turn into a huge size_t.
    if (index == -1 || (index >= 0 && static_cast<size_t>(index) < size())) {
        m_nDefaultLinker = index;
        return;
    }
    SDLOG_WARN("Default Exhibit Script set back to <default> as the original script could not be found in the ini.");
    m_nDefaultLinker = -1;
}

// Shares the AutoHL section with the link formats; the prefixes AutoHLVwr and AutoHyperlink keep
// their keys apart.
CAutoLinkVector::CAutoLinkVector() : CScriptDescriptionVector("AutoHL", "AutoHLVwr") {}

// --- CLinkFormatVector -----------------------------------------------------

void CLinkFormatVector::Assign(const CLinkFormatVector& other) {
    static_cast<std::vector<CLinkFormat>&>(*this) = other;
    // Goes along with the elements because Save uses it to find the keys that a shorter list
    // leaves behind.
    m_nLastCount = other.m_nLastCount;
}

bool CLinkFormatVector::IsEqual(const CLinkFormatVector& other) const {
    if (size() != other.size())
        return false;
    for (size_t i = size(); i-- > 0;)
        if (!((*this)[i] == other[i]))
            return false;
    return true;
}

void CLinkFormatVector::Clear() {
    clear();
    m_nLastCount = 0;
}

bool CLinkFormatVector::Save(const std::string& file) {
    SDLOG_DEBUG("CLinkFormatVector::Save");
    ProfileBatch batch("AutoHL");
    const int count = static_cast<int>(size());
    for (int i = 0; i < count; ++i) {
        const CLinkFormat& f = (*this)[static_cast<size_t>(i)];
        batch.Set(Indexed("AutoHyperlink", i, "MinSize"), std::to_string(f.m_nMinSize));
        batch.Set(Indexed("AutoHyperlink", i, "MaxSize"), std::to_string(f.m_nMaxSize));
        batch.Set(Indexed("AutoHyperlink", i, "LeftDelim"), f.m_strLeftDelim);
        batch.Set(Indexed("AutoHyperlink", i, "RightDelim"), f.m_strRightDelim);
        batch.Set(Indexed("AutoHyperlink", i, "DefaultScript"), std::to_string(f.m_nDefaultScript));
    }
    // If the last count was 5 and the list now has 3 formats, the keys of slots 3 and 4 are
    // deleted, and a later Load ends at slot 3.
    for (int i = count; i < m_nLastCount; ++i)
        for (const char* name : {"MinSize", "MaxSize", "LeftDelim", "RightDelim", "DefaultScript"})
            batch.Delete(Indexed("AutoHyperlink", i, name));
    if (!batch.Write(file))
        return false;
    // Updated after a successful write only, so a retry after a failure deletes the same leftover
    // keys.
    m_nLastCount = count;
    return true;
}

// scriptCount must be the size of the script list that the formats' default indexes refer to.
// Reading ends at the first format that is not valid.
bool CLinkFormatVector::Load(const std::string& file, int32_t scriptCount) {
    SDLOG_DEBUG("CLinkFormatVector::Load");
    const std::string section = "AutoHL";
    for (int i = 0; i < kMaxLoaded; ++i) {
        CLinkFormat f;
        f.m_nMinSize = ReadNumber(section, Indexed("AutoHyperlink", i, "MinSize"), 0, file);
        f.m_nMaxSize = ReadNumber(section, Indexed("AutoHyperlink", i, "MaxSize"), 0, file);
        f.m_strLeftDelim = ReadText(section, Indexed("AutoHyperlink", i, "LeftDelim"), file);
        f.m_strRightDelim = ReadText(section, Indexed("AutoHyperlink", i, "RightDelim"), file);
        // A missing key reads as 0, the first script. The number is applied after the validity
        // test, so the empty slot that ends the list causes no warning about its script.
        const int32_t script = ReadNumber(section, Indexed("AutoHyperlink", i, "DefaultScript"), 0, file);
        if (!f.IsValid()) {
            if (!f.m_strLeftDelim.empty() || !f.m_strRightDelim.empty())
                SDLOG_WARN("Partial link format found in registry and discarded.");
            break;
        }
        f.SetDefaultScriptNum(script, scriptCount);
        // Room for two delimiters of 255 characters, 23 characters of fixed text and three numbers
        // of up to 11 characters: 566 plus the terminator, within 576.
        char text[kBufferSize * 2 + 64];
        std::snprintf(text, sizeof text, "Link Format Loaded %d %d %s %s %d", f.m_nMinSize, f.m_nMaxSize,
                      f.m_strLeftDelim.c_str(), f.m_strRightDelim.c_str(), f.m_nDefaultScript);
        SDLOG_DEBUG(text);
        push_back(std::move(f));
    }
    // Lets the next Save delete the keys of formats removed after this load.
    m_nLastCount = static_cast<int32_t>(size());
    return true;
}

// Field order is minimum, maximum, left delimiter, right delimiter, script: "1,5,[,],2" gives
// sizes 1 to 5, the two brackets and script 2 if scriptCount is above 2. The first empty,
// undecodable or invalid value ends the load, whereas the script list's version carries on.
bool CLinkFormatVector::LoadFromQVT(const std::string& file, int32_t scriptCount) {
    SDLOG_DEBUG("CLinkFormatVector::LoadFromQVT");
    for (int i = 0; i < 10; ++i) {
        const std::string value = ReadText("AutoHL", "AutoHyperlink" + std::to_string(i), file);
        if (value.empty())
            break;
        CLinkFormat f;
        std::string first;
        if (!bnd::DecodeAutoLinkField(bnd::GetAutoLinkField(value, 0), first) || first.empty()) {
            SDLOG_ERROR("Failed to decode link format [" + value + "]");
            break;
        }
        // atoi gives 0 for text that does not start with a number, so such a script field means
        // the first script, not the disabled state.
        f.m_nMinSize = std::atoi(first.c_str());
        f.m_nMaxSize = std::atoi(OldField(value, 1).c_str());
        f.m_strLeftDelim = OldField(value, 2);
        f.m_strRightDelim = OldField(value, 3);
        f.SetDefaultScriptNum(std::atoi(OldField(value, 4).c_str()), scriptCount);
        if (!f.IsValid())
            break;
        push_back(std::move(f));
    }
    m_nLastCount = static_cast<int32_t>(size());
    return true;
}
