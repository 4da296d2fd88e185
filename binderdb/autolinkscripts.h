// The exhibit auto-link settings of a case, kept in its INI file: the link
// formats (how an exhibit reference looks in a transcript and which script
// handles it) and the lists of scripts the user can run, one for exhibit
// linking and one for automatic hyperlinks. Load and Save use the current
// keys; LoadFromQVT reads the older one-value-per-entry form.
//
// Threads: none of their own; a list is used on one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLinkFormat {
public:
    // Valid when both delimiters are non-empty.
    bool IsValid() const { return !m_strLeftDelim.empty() && !m_strRightDelim.empty(); }
    // -1 or a script index below scriptCount; anything else is logged and
    // stored as -1 (disabled).
    void SetDefaultScriptNum(int32_t script, int32_t scriptCount);
    bool operator==(const CLinkFormat& other) const;

    int32_t m_nMinSize = 2;
    int32_t m_nMaxSize = 8;
    std::string m_strLeftDelim = "[";
    std::string m_strRightDelim = "]";
    int32_t m_nDefaultScript = -1;
};

class CScriptDescription {
public:
    bool IsUsable() const { return !m_strScriptName.empty() && !m_strScriptPath.empty(); }
    void Clear();
    // ScriptDisplayPath from ScriptPath: its file name in double quotes.
    void RebuildDisplayPath();

    bool m_bIsAppScript = false;
    std::string m_strScriptName;
    std::string m_strScriptPath;
    std::string m_strScriptDisplayPath;
};

class CScriptDescriptionVector : public std::vector<CScriptDescription> {
public:
    CScriptDescriptionVector(std::string section, std::string prefix);
    virtual ~CScriptDescriptionVector() = default;

    virtual void Assign(const CScriptDescriptionVector& other);
    virtual bool IsEqual(const CScriptDescriptionVector& other) const;
    virtual bool IsNotEqual(const CScriptDescriptionVector& other) const { return !IsEqual(other); }
    virtual void Clear();
    // The first 100 entries; keys of unused indexes up to 99 are deleted.
    [[nodiscard]] virtual bool Save(const std::string& file);
    // Appends the entries up to the first incomplete one.
    virtual bool Load(const std::string& file);
    virtual bool LoadFromQVT(const std::string& file);

    // Application scripts live in "<base>scripts/<title>.qsl".
    void ResolveAppScripts(const std::string& baseFolder);

    const std::string& Section() const { return m_strSection; }
    const std::string& Prefix() const { return m_strPrefix; }

    static constexpr int kMaxSaved = 100;

protected:
    std::string m_strSection;
    std::string m_strPrefix;
};

class CExhibitLinkVector : public CScriptDescriptionVector {
public:
    CExhibitLinkVector();

    void Clear() override;
    [[nodiscard]] bool Save(const std::string& file) override;
    bool Load(const std::string& file) override;
    bool LoadFromQVT(const std::string& file) override;

    void CopyFrom(const CExhibitLinkVector& other);
    bool Equals(const CExhibitLinkVector& other) const;
    bool DiffersFrom(const CExhibitLinkVector& other) const { return !Equals(other); }

    // An index of the list, or -1 for the built-in default; anything else is
    // logged and stored as -1.
    void SetDefaultLinker(int32_t index);
    int32_t GetDefaultLinker() const { return m_nDefaultLinker; }

private:
    void LoadDefaultLinker(const std::string& file);
    int32_t m_nDefaultLinker = -1;
};

class CAutoLinkVector : public CScriptDescriptionVector {
public:
    CAutoLinkVector();

    void CopyFrom(const CAutoLinkVector& other) { Assign(other); }
    bool Equals(const CAutoLinkVector& other) const { return IsEqual(other); }
    bool DiffersFrom(const CAutoLinkVector& other) const { return !Equals(other); }
};

class CLinkFormatVector : public std::vector<CLinkFormat> {
public:
    virtual ~CLinkFormatVector() = default;

    virtual void Assign(const CLinkFormatVector& other);
    virtual bool IsEqual(const CLinkFormatVector& other) const;
    virtual bool IsNotEqual(const CLinkFormatVector& other) const { return !IsEqual(other); }
    virtual void Clear();
    // Writes every format and deletes the keys of formats last loaded or
    // saved beyond them.
    [[nodiscard]] virtual bool Save(const std::string& file);
    virtual bool Load(const std::string& file, int32_t scriptCount);
    virtual bool LoadFromQVT(const std::string& file, int32_t scriptCount);

    int32_t GetLastCount() const { return m_nLastCount; }

    static constexpr int kMaxLoaded = 10000;

private:
    int32_t m_nLastCount = 0;
};

namespace bnd {
// The field form of the older one-value format: '%', ',' and control
// characters as "%XX". DecodeAutoLinkField is false on a broken escape.
std::string EncodeAutoLinkField(const std::string& text);
bool DecodeAutoLinkField(const std::string& field, std::string& text);
// Field n of a comma-separated value; past the last, the last.
std::string GetAutoLinkField(const std::string& value, int n);
}  // namespace bnd
