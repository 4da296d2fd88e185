// File names and paths: a path kept together with its parts (root,
// directory, title, extension), the full path rebuilt lazily after a part
// changes. Two root forms are known: a drive ("C:") and a network share
// ("\\server\share"). XDOSFileName parses drives, XUNCFileName shares, and
// XFileName (derived from both over one virtual base) takes whichever fits.
//
// The texts are stored paths: they keep what the data carries (backslashes,
// relative forms). Native "/" paths are accepted too: a slash separates
// names like a backslash does, and a path written with slashes only gets
// slashes where the object adds a separator. Nothing here touches the file
// system except Exists, ClearReadOnly and SetToModulePath, which go through
// NativePath.
//
// Threads: an object is used by one thread at a time. Failures: none throw
// (but std::bad_alloc).
#pragma once

#include "util/xerr.h"

#include <cstddef>
#include <string>
#include <string_view>

class XBaseFileName : public XObj {
public:
    XBaseFileName() = default;
    explicit XBaseFileName(std::string_view path);
    ~XBaseFileName() override = default;

    // "XBaseFileName", "XDOSFileName", "XUNCFileName" or "XFileName".
    virtual const char* GetClassName() const;
    // Takes the path as a folder: the remainder after the root becomes the
    // directory; title and extension keep their values.
    virtual void SetFolder(std::string_view path);
    // Sets the root (each class has its own rule).
    virtual void SetRoot(std::string_view text);
    // Whether the root has this class's form (the base accepts any).
    virtual bool IsValidRoot() const;
    // Splits the full path into root and the rest; the base leaves the
    // root untouched and gives the whole path as the rest.
    virtual void SplitRoot(std::string& root, std::string& rest) const;

    // Setters; each but SetPath marks the full path for a rebuild.
    // SetPath: full path := path and the parts parsed from it; an empty
    // path empties directory, title and extension and keeps the root.
    void SetPath(std::string_view path);
    void SetDirectory(std::string_view directory);
    void SetTitle(std::string_view title);
    // An empty text changes nothing; a dot is put in front when missing.
    void SetExtension(std::string_view extension);
    // The title and extension of name (parsed as a path without root).
    void SetFileName(std::string_view name);
    // The current file name becomes a folder level and relative is added
    // under it (one leading separator of relative dropped).
    void AppendPath(std::string_view relative);
    // SetPath with the running program's own file.
    void SetToModulePath();
    // Everything empty; no rebuild pending.
    void Clear();

    // Getters. GetFullPath rebuilds first; the part getters never do.
    const std::string& GetFullPath() const;
    const std::string& GetRoot() const { return m_root; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetExtension() const { return m_extension; }
    std::string GetFileName() const { return m_title + m_extension; }
    // The directory with doubled backslashes collapsed.
    std::string GetDirectory() const;
    // Root and directory; no separator is added at the end.
    std::string GetFolder() const;
    // Directory, then (when there is a title) a separator, title and
    // extension; without a title the extension is dropped too.
    std::string GetRelativePath() const;
    std::string GetPathWithoutExtension() const;
    // The n-th (from 0) name of the relative path; past the last: the last.
    std::string GetComponent(int n) const;
    // The number of names in the relative path.
    int GetDepth() const;

    bool HasRoot() const { return !m_root.empty(); }
    bool IsRelative() const;
    bool IsRootDirectory() const;
    bool IsValid() const;
    bool IsValidUNC() const;
    bool IsUNCShareRoot() const;
    // The named file or folder exists (through NativePath).
    bool Exists() const;
    // Gives the named file back its owner's write permission (the
    // read-only attribute of this system); false when it cannot be read.
    bool ClearReadOnly() const;

protected:
    // Splits the full path into the parts (SplitRoot of the class first).
    void Split();
    void Rebuild() const;
    // The separator the object adds: '/' for a path written with slashes
    // only, else the backslash.
    char Separator() const;

    mutable std::string m_fullPath;
    std::string m_root;
    mutable std::string m_directory;
    std::string m_title;
    std::string m_extension;
    mutable bool m_rebuild = false;
};

// Drive roots: a letter and a colon.
class XDOSFileName : public virtual XBaseFileName {
public:
    XDOSFileName() = default;
    explicit XDOSFileName(std::string_view path);
    const char* GetClassName() const override;
    // One character gets a colon; longer texts are cut to two characters.
    void SetRoot(std::string_view text) override;
    bool IsValidRoot() const override;
    void SplitRoot(std::string& root, std::string& rest) const override;
};

// Share roots: \\server\share.
class XUNCFileName : public virtual XBaseFileName {
public:
    XUNCFileName() = default;
    explicit XUNCFileName(std::string_view path);
    const char* GetClassName() const override;
    bool IsValidRoot() const override;
    void SplitRoot(std::string& root, std::string& rest) const override;
};

// Either root form: a valid drive parse when there is one, else the share
// parse (which also covers relative and native paths).
class XFileName : public XDOSFileName, public XUNCFileName {
public:
    XFileName() = default;
    explicit XFileName(std::string_view path);
    const char* GetClassName() const override;
    // The drive rule; when that does not give a bare drive, the text as it
    // is (a share root).
    void SetRoot(std::string_view text) override;
    bool IsValidRoot() const override;
    void SplitRoot(std::string& root, std::string& rest) const override;
};

// Keeps the first two characters (a share prefix survives) and halves every
// run of doubled backslashes after them in one pass; true when the text
// changed length.
bool CollapseDoubleBackslashes(std::string& text);

// Small text routines that travel with the paths.
// Appends a backslash unless the text ends with one.
void AddTrailingBackslash(std::string& text);
// The length of the word that starts at start (text up to end): a leading
// "$" before a digit belongs to it; then up to a blank, or up to a
// character that is neither letter nor digit and is not directly followed
// (before end) by a letter or digit.
size_t GetWordLength(std::string_view text, size_t end, size_t start);
// The n-th (from 0) line; lines end at line feeds, a carriage return stays
// with its line; empty when there are fewer lines.
std::string GetLine(std::string_view text, int n);
// Appends the decimal form of n.
void AppendInteger(long long n, std::string& text);
// Leading and trailing white space removed, inner runs become one blank.
void CollapseWhitespace(std::string& text);
// The nineteen characters not allowed in a file name.
const std::string& GetInvalidFileNameChars();
// Every such character of text becomes replacement.
void ReplaceInvalidFileNameChars(std::string& text, char replacement);
