// The pieces of a load-file description: a marker (a field delimiter, text
// qualifier or row delimiter as the user writes it, "{tab}", "[20]", "|",
// and the bytes it stands for), what one column becomes, and the settings
// in force for one load file.
//
// Values; one thread at a time. The table of named markers is built once
// and only read afterwards, so any thread may look names up.
#pragma once

#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <string>
#include <vector>

class WIZARD_EXPORT CLoadFileMarker {
public:
    CLoadFileMarker() = default;
    // SetDisplayText(text).
    explicit CLoadFileMarker(const std::string& text);

    // A named marker ("{space}", "{tab}", "{none}", "{newline}") is copied;
    // "[n]" is the byte n (its low eight bits, n may be 0) and "[n][m]" the
    // two bytes; any other text stands for its own bytes. A bracket text
    // that does not parse logs "Unexpected error parsing marker: %s" and
    // stands for its own bytes too.
    void SetDisplayText(const std::string& text);
    // Whether a delimiter box may hold the text: a named marker, one
    // character, or "[" with one to three digits and "]".
    static bool IsValid(const std::string& text);

    // What the user typed or chose; the key markers are listed by.
    const std::string& GetDisplayText() const { return m_displayText; }
    // The bytes compared with the file; may be empty or hold a zero byte.
    const std::string& GetValue() const { return m_value; }

    bool operator==(const CLoadFileMarker& other) const = default;

private:
    friend class CKnownLoadFileMarkers;

    std::string m_displayText;
    std::string m_value;
};

// The process-wide table of named markers, matched exactly (case counts).
class WIZARD_EXPORT CKnownLoadFileMarkers {
public:
    // True, with marker filled, when text is one of the four names.
    static bool Lookup(const std::string& text, CLoadFileMarker& marker);
};

// What one column of a load file becomes.
struct WIZARD_EXPORT CLoadFileColumnMapping {
    // A field-mapping name, "[none]" or "[NewDoc]".
    std::string m_name = "[none]";
    // "Do not import field".
    bool m_skip = false;
    // 0 the column starts no documents; 1 a new document starts when it is
    // not empty; 2 when its value differs from the previous row's.
    int32_t m_newDocMode = 0;

    bool operator==(const CLoadFileColumnMapping& other) const = default;
};

// The settings in force for one load file, and those of each kind.
struct WIZARD_EXPORT CLoadFileSettings {
    CLoadFileMarker m_fieldDelimiter{","};
    CLoadFileMarker m_textQualifier{"{none}"};
    CLoadFileMarker m_rowDelimiter{"{newline}"};
    // The first row holds column titles, not data.
    bool m_firstRowHasNames = false;
    // One per column, in column order.
    std::vector<CLoadFileColumnMapping> m_columnMappings;

    bool operator==(const CLoadFileSettings& other) const = default;
};
