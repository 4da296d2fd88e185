// The search exception: an application exception (type 1) that carries the
// search engine's result code to the user interface. Thrown as a pointer,
// as every application exception is; the catcher deletes it.
#pragma once

#include "base/sdexception.h"
#include "caselib/dossel_export.h"
#include "docviewer/vterrors.h"
#include "search/searchsd.h"

class DOSSEL_EXPORT CSCException : public CSDException {
public:
    CSCException(const char* message, ESCResult code, const char* fileName, unsigned long line);
    ~CSCException() override;

    ESCResult GetResult() const { return m_nResult; }

    // The one way the library raises it: logs the developer text (warning
    // level when warn, else debug) and throws.
    [[noreturn]] static void ThrowSCExceptionFn(const char* message, const ESCResult& code, const char* fileName,
                                                unsigned long line, bool warn);

private:
    ESCResult m_nResult;
};

// The native document viewer's "no filter for this file" failure is the
// document viewer's CVTNoFilterException (docviewer/vterrors.h).
