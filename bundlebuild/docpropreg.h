// The values users entered for three document properties (document type,
// author, recipient), kept as most-recently-used lists for the document
// properties dialog. Each list is a settings key below the program's
// settings root ("DocPropertyType", "DocPropertyAuthor",
// "DocPropertyRecipient") with text values "0" to "14", most recent first;
// the first empty or missing value ends a list.
//
// Threads: the user-interface thread. Failures: a list that cannot be read
// reads as empty; a write that fails leaves the values it could not write
// as they were.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cui {

// Kinds of list.
enum class DocPropertyKind : int32_t {
    Type = 0,
    Author = 1,
    Recipient = 2,
};

class CPropertyReg : public CDrxSettings {
public:
    static constexpr uint32_t kMaxValueLength = 255;
    static constexpr int32_t kListLength = 15;

    explicit CPropertyReg(DocPropertyKind kind = DocPropertyKind::Type) : m_kind(kind) {}

    DocPropertyKind GetKind() const { return m_kind; }

    // The values of kind (which becomes the current kind), most recent
    // first, appended to values.
    void GetValues(std::vector<std::string>& values, DocPropertyKind kind);
    // Makes value the most recent entry of kind's list: an entry equal to it
    // ignoring case goes, a non-empty value goes in front (an empty one at
    // the end), and the sixteenth entry drops off. Values are cut to
    // kMaxValueLength characters, the longest a list holds. False when a
    // value could not be written.
    bool AddValue(const std::string& value, DocPropertyKind kind);

protected:
    DocPropertyKind m_kind;
};

class CDocPropReg : public CPropertyReg {
public:
    using CPropertyReg::CPropertyReg;
    // The key of the current kind.
    std::string GetKeyName() const override;
};

}  // namespace cui
