// QVFC::LIniFile: a settings file of [sections] and "name = value" entries,
// held in memory, read again when the file changes on disk, and regenerated
// with a comment header on Write. Sections and keys match without regard to
// the case of ASCII letters.
//
// Reading accepts LF, CR LF (and a lone CR) line ends; lines are taken whole
// whatever their length. Writing produces CR LF line ends, as the files are
// shared with the Windows product, and replaces the file as a whole (a new
// file beside it, flushed, renamed over), so a failed write leaves the old
// file as it was.
//
// Values set by callers since the last successful Write are kept apart: when
// the file changed on disk they are laid over what is read again, and Write
// writes the result, so another process's change never silently drops them.
//
// Ownership: the file object owns its sections. A section pointer stays valid
// while a section of that name at that place (the n-th of the name) is in the
// file, or while it holds unsaved values; a section that disappeared from the
// file is deleted at the re-read, and Clear and the destructor delete them all.
//
// Threads: none inside; one object belongs to one thread at a time. Other
// processes may read and write the file meanwhile; their change is seen at
// the next look-up.
#pragma once

#include "foundation/ldate.h"
#include "foundation/lfile.h"
#include "foundation/lstring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QVFC {

class LIniFile;

class LIniSection {
public:
    using Entries = std::map<LString, LString, LessNoCaseCompare>;

    virtual ~LIniSection() = default;
    LIniSection(const LIniSection&) = delete;
    LIniSection& operator=(const LIniSection&) = delete;

    // Absent key: false and nothing changes. Otherwise the entry is created
    // or replaced (an absent value stores the empty text), the section counts
    // as changed and, with the owner's write-back flag, the owner writes at
    // once (throwing what LIniFile::Write throws). The key and the value are
    // kept up to their first line end, so an entry always stays one line.
    bool SetValue(const char* key, const char* value);

    // The value, or the default (empty when absent) for an absent or unknown key.
    LString GetValue(const char* key, const char* defaultValue = nullptr) const;
    const LString& GetName() const { return m_name; }
    const Entries& GetEntries() const { return m_entries; }
    bool IsChanged() const { return m_changed; }

private:
    friend class LIniFile;
    LIniSection(LIniFile* owner, const LString& name) : m_owner(owner), m_name(name) {}

    LIniFile* m_owner;
    LString m_name;
    Entries m_entries;
    bool m_changed = false;
    // Values callers set since the last successful write.
    Entries m_unsaved;
};

class LIniFile {
public:
    LIniFile();
    // Opens at once; throws what Open throws.
    LIniFile(const char* fileName, bool writeBack);
    // Deletes the sections without writing.
    virtual ~LIniFile();
    LIniFile(const LIniFile&) = delete;
    LIniFile& operator=(const LIniFile&) = delete;

    // Sets the path and the write-back flag, then reads. A missing file is
    // created empty. Throws LFileException "Unable to open '<path>' for
    // reading!" when the file exists but cannot be opened (or is a folder),
    // and "Unable to read '<path>': <reason>" when reading it fails.
    void Open(const char* fileName, bool writeBack);

    // Brings the memory copy up to date with the file: nothing when the file
    // is unchanged since the last read or write, or for a text-only object.
    // On failure (texts as Open) the earlier content is kept.
    void Read();

    // Reads first, then, when a section has changed and there is a path,
    // regenerates the file. Throws LFileException (the texts of Read, and of
    // ReplaceFile in lfile.h); unsaved values are kept on failure.
    void Write();

    // Each of these reads first (and throws what Read throws). Names may be
    // absent: no section, or the default.
    LIniSection* FindSection(const char* name);
    LString GetString(const char* sectionName, const char* key, const char* defaultValue);
    // An empty value gives the default; any other atoi of it (so a value not
    // starting with a number gives 0). Out-of-range numbers are clamped.
    int32_t GetInt(const char* sectionName, const char* key, int32_t defaultValue);

    // Fills the object from bytes in memory (zero bytes end a line's content)
    // and makes it text-only: it never reads or writes a file afterwards.
    void ParseText(const char* text, size_t length);

    bool IsModified() const;
    // Deletes all sections and forgets the file's state, so the next look-up
    // reads the file again.
    void Clear();

    size_t GetSectionCount() const { return m_sections.size(); }
    // In file order; none when out of range.
    LIniSection* GetSection(size_t index) const;

    const LString& GetPath() const { return m_path.GetPath(); }
    bool IsWriteBack() const { return m_writeBack; }
    bool IsTextOnly() const { return m_textOnly; }
    // The modification time of the file at the last read or write; empty
    // when none.
    const LDate& GetFileDate() const { return m_fileDate; }

    // The generated file's text for the current sections.
    LString Render() const;

private:
    friend class LIniSection;
    struct Parsed {
        LString name;
        LIniSection::Entries entries;
    };
    static std::vector<Parsed> Parse(const char* text, size_t length);
    void Merge(std::vector<Parsed>&& parsed);
    void Remember(const LFileStamp& stamp);

    LPath m_path;
    LDate m_fileDate;
    bool m_writeBack = false;
    bool m_textOnly = false;
    std::vector<std::unique_ptr<LIniSection>> m_sections;
    // Identity of the file version the sections were read from or written to.
    LFileStamp m_stamp;
};

}  // namespace QVFC
