#include "platform/ado/comerror.h"

#include <cstdio>

namespace ado {

std::string DescriptionOf(HRESULT code) {
    switch (code) {
    case adErrObjectClosed:
        return "Operation is not allowed when the object is closed.";
    case adErrObjectOpen:
        return "Operation is not allowed when the object is open.";
    case adErrNoCurrentRecord:
        return "Either BOF or EOF is True, or the current record has been deleted. "
               "Requested operation requires a current record.";
    case adErrItemNotFound:
        return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case adErrInvalidConnection:
        return "The connection cannot be used to perform this operation. It is either closed or invalid in "
               "this context.";
    case adErrFeatureNotAvailable:
        return "Current Recordset does not support updating. This may be a limitation of the provider, or of "
               "the selected locktype.";
    case adErrInvalidArgument:
        return "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
               "another.";
    case adErrProviderNotFound:
        return "Provider cannot be found. It may not be properly installed.";
    case adErrNoTransaction:
        return "No transaction is active.";
    case adErrIllegalOperation:
        return "Operation is not allowed in this context.";
    case DB_E_CONCURRENCYVIOLATION:
        return "Row cannot be located for updating. Some values may have been changed since it was last read.";
    case DB_E_CANTCONVERTVALUE:
        return "Type mismatch.";
    case DB_E_DATAOVERFLOW:
        return "Overflow.";
    case DB_E_READONLY:
        return "Cannot update. Database or object is read-only.";
    case DB_E_ABORTLIMITREACHED:
        return "Execution stopped because a resource limit was reached. No results were returned.";
    case E_POINTER:
        return "Invalid pointer";
    case E_INVALIDARG:
        return "The parameter is incorrect.";
    case E_NOTIMPL:
        return "Not implemented";
    default:
        break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unspecified error (0x%08X)", static_cast<unsigned>(code));
    return text;
}

ComError::ComError(HRESULT code, std::string description, std::string source)
    : m_code(code), m_description(std::move(description)), m_source(std::move(source)) {
    if (m_description.empty())
        m_description = DescriptionOf(code);
}

ComError::~ComError() = default;

std::string ComError::ErrorMessage() const {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X: ", static_cast<unsigned>(m_code));
    return text + m_description;
}

const ErrorItem& Errors::Item(int32_t index) const {
    if (index < 0 || index >= Count())
        throw ComError(adErrItemNotFound, {});
    return m_items[static_cast<size_t>(index)];
}

}  // namespace ado
