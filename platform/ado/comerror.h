// HRESULT-like status codes, the `_com_error` equivalent (ComError) and the
// connection's error collection (Errors), as ADO code expects them.
//
// Every failing call of a Connection or Recordset throws ComError; the
// connection also appends an ErrorItem for it to its Errors collection, which
// callers read and Clear(). Nothing here is shared between threads.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ado {

using HRESULT = int32_t;

inline constexpr HRESULT HR(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HR(0x80004001);
inline constexpr HRESULT E_POINTER = HR(0x80004003);
inline constexpr HRESULT E_FAIL = HR(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HR(0x80070057);
// OLE DB provider codes.
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = HR(0x80040E14);  // the statement failed
inline constexpr HRESULT DB_E_CONCURRENCYVIOLATION = HR(0x80040E38);  // row changed since read
inline constexpr HRESULT DB_E_INTEGRITYVIOLATION = HR(0x80040E2F);  // constraint failed
inline constexpr HRESULT DB_E_CANTCONVERTVALUE = HR(0x80040E07);
inline constexpr HRESULT DB_E_NOTABLE = HR(0x80040E37);
inline constexpr HRESULT DB_E_DATAOVERFLOW = HR(0x80040E57);
inline constexpr HRESULT DB_SEC_E_AUTH_FAILED = HR(0x80040E4D);  // login failed
inline constexpr HRESULT DB_E_READONLY = HR(0x80040E53);  // Jet files are read-only here
inline constexpr HRESULT DB_E_ABORTLIMITREACHED = HR(0x80040E31);  // a statement stopped at its bound
// ADO's own codes.
inline constexpr HRESULT adErrItemNotFound = HR(0x800A0CC1);  // no field of that name or index
inline constexpr HRESULT adErrNoCurrentRecord = HR(0x800A0BCD);  // BOF or EOF, or a deleted row
inline constexpr HRESULT adErrObjectClosed = HR(0x800A0E78);  // "Operation is not allowed when the object is closed."
inline constexpr HRESULT adErrObjectOpen = HR(0x800A0E79);  // already open
inline constexpr HRESULT adErrInvalidConnection = HR(0x800A0E7D);
inline constexpr HRESULT adErrFeatureNotAvailable = HR(0x800A0CB3);  // read-only cursor, etc.
inline constexpr HRESULT adErrInvalidArgument = HR(0x800A0BB9);
inline constexpr HRESULT adErrProviderNotFound = HR(0x800A0E7A);
inline constexpr HRESULT adErrNoTransaction = HR(0x800A0CAE);  // commit/rollback with none begun
inline constexpr HRESULT adErrIllegalOperation = HR(0x800A0C93);

// The texts ADO gives for its own codes ("Operation is not allowed when the
// object is closed." for adErrObjectClosed); a generic text for the rest.
std::string DescriptionOf(HRESULT code);

// The `_com_error` equivalent: a status code and a description. Error()
// and Description() as the compiler's COM support names them.
class ComError : public std::exception {
public:
    ComError(HRESULT code, std::string description, std::string source = "ADODB");
    ~ComError() override;
    HRESULT Error() const { return m_code; }
    const std::string& Description() const { return m_description; }
    const std::string& Source() const { return m_source; }
    // "0x80040E14: <description>"
    std::string ErrorMessage() const;
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    HRESULT m_code;
    std::string m_description;
    std::string m_source;
};

// One entry of a connection's error collection (ADO's Error object).
struct ErrorItem {
    HRESULT number = S_OK;
    std::string description;
    std::string source;
    std::string sqlState;  // five characters when the engine gives one
    int32_t nativeError = 0;
};

// The connection's error collection (ADO's Errors).
class Errors {
public:
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Throws ComError(adErrItemNotFound) outside 0..Count()-1.
    const ErrorItem& Item(int32_t index) const;
    void Clear() { m_items.clear(); }
    void Add(ErrorItem item) { m_items.push_back(std::move(item)); }

private:
    std::vector<ErrorItem> m_items;
};

}  // namespace ado
