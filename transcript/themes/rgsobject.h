// Registry-stored objects: the base of a theme and of every part of it.
//
// A CRgsObject is a settings object (util/settings.h) with an identity: a
// parent key ("Themes" for a theme and its parts in multi-theme mode, else
// empty), an object name (the theme's GUID text) and a sub-key name (the
// part's own name, empty for the theme itself). From them the object's key
// below the settings root key is built once and kept:
//   parent key set:  parent \ name [\ sub-key]
//   no parent key:   sub-key (empty: the settings root key itself)
// The kept path changes only through SetKeyPath (the theme and the theme
// manager's older-settings code set it directly).
//
// CRtfRgsObject is a document of a theme (cover page, errata sheet, e-mail
// text): its text and the name of the file it belongs to. Only the file
// name is kept in the registry.
//
// Theme files live below the theme data folder (ThemeDataFolder): one
// folder per document kind ("Cover Pages", "Errata Sheets", "EmailText",
// "Stationery"), one file per theme named after it, beside the samples the
// library writes itself (InstallThemeSamples).
//
// Threads: the user-interface thread. Failures: nothing is shown; registry
// failures keep defaults (a Save answers false when its write failed);
// file copies that fail leave no trace.
#pragma once

#include "util/settings.h"

#include <string>

class CThemeSD;

// A use count (zero after construction); nothing in this library changes it.
class CRefCount {
public:
    virtual ~CRefCount() = default;
    int GetUseCount() const { return m_nUseCount; }

protected:
    int m_nUseCount = 0;
};

class CRgsObject : public CDrxSettings, public CRefCount {
public:
    explicit CRgsObject(const std::string& parentKey = {}, const std::string& name = {},
                        const std::string& subName = {});
    CRgsObject(const CRgsObject& other);
    CRgsObject& operator=(const CRgsObject&) = delete;
    ~CRgsObject() override;

    // The kept key path; built from the identity when empty.
    std::string GetKeyName() const override;
    // The folder variant of the document's file: a copy in the theme data
    // folder. The base has no file and answers an empty text.
    virtual std::string CopyFileToFolder(const std::string& folder);
    virtual std::string GetSubKeyName() const { return m_subKeyName; }
    // Writes the object's content to a file; the base has none (false).
    [[nodiscard]] virtual bool WriteToFile(const std::string& path);

    // Parent key, sub-key name and key path of other (not the object name).
    void Assign(const CRgsObject& other);
    const std::string& GetName() const { return m_name; }
    const std::string& GetParentKey() const { return m_parentKey; }
    // Parent keys equal and sub-key names equal, both without regard to case.
    bool HasSameKey(const CRgsObject& other) const;

    void SetName(const std::string& name) { m_name = name; }
    void SetParentKey(const std::string& parentKey) { m_parentKey = parentKey; }
    // The kept key path (empty: built again on next use).
    void SetKeyPath(const std::string& path) { m_keyPath = path; }
    const std::string& GetStoredKeyPath() const { return m_keyPath; }

    // Copies root\legacyName into root\<kept key path> (not deleting the
    // old key unless asked). False when either key cannot be had.
    bool CopyFromLegacyKey(const std::string& legacyName, bool deleteOld);

protected:
    std::string m_parentKey;
    std::string m_name;
    std::string m_subKeyName;
    mutable std::string m_keyPath;
};

class CRtfRgsObject : public CRgsObject {
public:
    explicit CRtfRgsObject(const std::string& parentKey = {}, const std::string& name = {},
                           const std::string& subName = {});
    CRtfRgsObject(const CRtfRgsObject& other) = default;
    ~CRtfRgsObject() override;

    // "FileName" only; the text lives in its file or in a transcript.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    // Copies the current file into <theme data folder>\folder\ unless a file
    // of that name is there; the file name becomes the copy's path, which is
    // the result (also when the copy failed).
    std::string CopyFileToFolder(const std::string& folder) override;
    // Writes the text (its bytes, no terminator) to path, replacing a file
    // that is there only once the new one is complete; the file name becomes
    // path. False, file name unchanged, when the file cannot be written.
    [[nodiscard]] bool WriteToFile(const std::string& path) override;

    void Assign(const CRtfRgsObject& other);
    std::string GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    // Texts equal without regard to case.
    bool IsSameText(const CRtfRgsObject& other) const;

private:
    std::string m_fileName;
    std::string m_text;
};

// Every character below 32 or above 127 and each of ! # & * / : < > ? \ |
// and the double quote becomes an underscore.
std::string MakeFileNameSafe(const std::string& text);

// The folder of the theme files, ending with "/": the shared application
// data folder of the well-known folders (util/xfilesys.h, initialised on
// first use) when a program has set its company name there, else
// $XDG_DATA_HOME/quovella/. Made when missing.
std::string ThemeDataFolder();

// Writes the built-in samples ("Cover Pages/Sample Cover Page.rtf",
// "Errata Sheets/Sample Errata Sheet.rtf", "EmailText/defaultEmailText.txt")
// into the theme data folder, each only when it is missing.
void InstallThemeSamples();

// The path of a theme's document file: theme data folder + folder + "/" +
// a file-name-safe form of the theme's name + extension. With copySample and
// a sample name, a missing file is made as a copy of the sample of that
// folder (the built-in samples are put in place first).
std::string GetThemeFilePath(const CThemeSD& theme, const std::string& folder, const char* sampleName,
                             const std::string& extension, bool copySample);
