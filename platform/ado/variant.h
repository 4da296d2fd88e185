// The `_variant_t` equivalent: a value of one of the automation types ADO
// hands out (empty, NULL, integers, double, currency-free decimal as double,
// date, text, boolean, bytes).
//
// Text is Windows-1252 bytes in std::string (the system's text). Dates are
// OLE automation dates: days since 30 December 1899 as a double, the time as
// the fraction. Conversions that cannot be made throw ComError with
// DB_E_CANTCONVERTVALUE (the way _variant_t's ChangeType fails); the As...
// accessors convert, the Get... accessors read the stored member of that
// exact type and throw on any other type. A value type, copied freely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

// VARTYPE numbers as Windows has them.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,  // with DISP_E_PARAMNOTFOUND: "argument not given" (vtMissing)
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_ARRAY_UI1 = 0x2011,  // SAFEARRAY of bytes (binary columns)
};

inline constexpr int32_t DISP_E_PARAMNOTFOUND = static_cast<int32_t>(0x80020004);

class Variant;

// A value read where it is kept (a recordset's row or a Variant) without a
// copy, for readers that convert it straight away. The text is a view: good
// until the next call that changes or moves the recordset (or the Variant).
struct VariantView {
    VarType vt = VT_EMPTY;
    int64_t i = 0;          // integers, booleans (-1 / 0), VT_ERROR's code
    double d = 0.0;         // R4, R8, DATE
    std::string_view text;  // BSTR, ARRAY_UI1

    bool IsEmptyOrNull() const { return vt == VT_EMPTY || vt == VT_NULL; }
    bool IsInteger() const {
        return vt == VT_I2 || vt == VT_I4 || vt == VT_UI1 || vt == VT_UI4 || vt == VT_I8 || vt == VT_UI8;
    }
    // A Variant holding the same value (for the conversions Variant does).
    Variant ToVariant() const;
};

class Variant {
public:
    Variant() = default;  // VT_EMPTY
    Variant(int32_t value) : m_vt(VT_I4) { m_int = value; }
    Variant(int64_t value) : m_vt(VT_I8) { m_int = value; }
    Variant(uint32_t value) : m_vt(VT_UI4) { m_int = value; }
    Variant(double value) : m_vt(VT_R8) { m_double = value; }
    Variant(bool value) : m_vt(VT_BOOL) { m_int = value ? -1 : 0; }
    Variant(const char* text) : m_vt(VT_BSTR), m_text(text ? text : "") {}
    Variant(std::string text) : m_vt(VT_BSTR), m_text(std::move(text)) {}
    Variant(std::string_view text) : m_vt(VT_BSTR), m_text(text) {}
    // Integer of the given VT_I2/VT_I4/VT_UI4/VT_I8/VT_UI1 type.
    static Variant Integer(int64_t value, VarType vt);

    static Variant Null();
    static Variant Missing();  // VT_ERROR DISP_E_PARAMNOTFOUND
    static Variant Date(double oleDate);
    static Variant Bytes(std::vector<uint8_t> bytes);
    static Variant Bytes(std::string bytes);

    VarType Type() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }
    bool IsNull() const { return m_vt == VT_NULL; }
    bool IsEmptyOrNull() const { return m_vt == VT_EMPTY || m_vt == VT_NULL; }
    bool IsMissing() const { return m_vt == VT_ERROR; }
    bool IsInteger() const;  // I2, I4, UI1, UI4, I8, UI8
    bool IsNumber() const;   // an integer, R4, R8
    void Clear() { *this = Variant(); }
    // In-place assignment that keeps the text buffer (for readers that reuse
    // one Variant per column). AssignInteger also sets EMPTY/NULL/bool types
    // (a bool from its -1/0 value), AssignDouble R4/R8/DATE, AssignText
    // BSTR and ARRAY_UI1.
    void AssignInteger(int64_t value, VarType vt) {
        m_vt = vt;
        m_int = vt == VT_ERROR ? DISP_E_PARAMNOTFOUND : value;
    }
    void AssignDouble(double value, VarType vt) {
        m_vt = vt;
        m_double = value;
    }
    void AssignText(const char* data, size_t size, VarType vt) {
        m_vt = vt;
        m_text.assign(data, size);
    }

    // The value without a copy (its text a view of this Variant's).
    VariantView View() const;

    // Exact reads: throw DB_E_CANTCONVERTVALUE unless the type matches.
    int32_t GetI4() const;        // VT_I4 only
    bool GetBool() const;         // VT_BOOL only
    const std::string& GetText() const;  // VT_BSTR and VT_ARRAY_UI1 (the bytes)
    double GetDate() const;       // VT_DATE only

    // Converting reads (VariantChangeType rules, text parsed as a number in the
    // "C" form; "true"/"false" and numbers give booleans). Throw on EMPTY or
    // NULL for numbers, bools and dates; AsString gives "" for EMPTY and NULL.
    int32_t AsLong() const;   // range-checked: DB_E_DATAOVERFLOW when it does not fit
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBool() const;
    double AsDate() const;    // numbers as OLE dates; text "YYYY-MM-DD[ HH:MM:SS[.fff]]"
    std::string AsString() const;  // dates as "YYYY-MM-DD HH:MM:SS", booleans "True"/"False"

    // Same type and value (text compared exactly, numbers of different
    // integer types compared by value). EMPTY == EMPTY, NULL == NULL.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    VarType m_vt = VT_EMPTY;
    union {
        int64_t m_int = 0;
        double m_double;
    };
    std::string m_text;
};

// OLE dates from and to calendar parts (proleptic Gregorian). FromParts
// answers false for an invalid date (month 13, 30 February, ...).
bool OleDateFromParts(int year, int month, int day, int hour, int minute, double second, double* oleDate);
bool OleDateToParts(double oleDate, int* year, int* month, int* day, int* hour, int* minute, int* second);
// "YYYY-MM-DD HH:MM:SS" (and "YYYY-MM-DD", with or without "T") to an OLE date.
bool OleDateFromText(std::string_view text, double* oleDate);
std::string OleDateToText(double oleDate);

}  // namespace ado
