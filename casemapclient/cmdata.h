// CMData: the transfer record the client fills and both connections read.
// Thirty-one texts (Windows-1252) and the host's owner window.
#pragma once

#include "casemapclient/itallis.h"
#include "foundation/lstring.h"

#include <array>

namespace tallis {

class CMData {
public:
    static constexpr int kFieldCount = 31;
    // The source's name: taken as it stands, never trimmed.
    static constexpr int kSourceName = 30;

    CMData() { Clear(); }
    ~CMData() { Clear(); }
    CMData(const CMData&) = delete;
    CMData& operator=(const CMData&) = delete;

    // Present and non-empty text replaces the field; either way the field is
    // trimmed of white space at both ends. Field 30 takes the text unchanged
    // (empty for null).
    void Set(int field, const char* text);
    const QVFC::LString& Get(int field) const { return m_fields.at(field); }
    void SetOwner(TallisWindow owner) { m_owner = owner; }
    TallisWindow GetOwner() const { return m_owner; }
    void Clear();

private:
    TallisWindow m_owner = 0;
    std::array<QVFC::LString, kFieldCount> m_fields;
};

}  // namespace tallis
