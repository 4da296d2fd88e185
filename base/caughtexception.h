// CaughtException: the owner of an exception caught by pointer. The
// system's exceptions live on the heap and are thrown by pointer; the
// handler that catches one takes it at once and the exception is freed
// (CException::Delete) however the handler is left, by a return, a
// rethrow of something else or an exception of its own:
//
//   } catch (CSDException* caught) {
//       const auto e = TakeException(caught);
//       SDLogPPWarn(e->GetError());
//   }
//
// A call that frees the exception itself (ReportSDException or
// LogSDException with deleteIt, ReportMFCException) takes it by release().
// Never take one that is rethrown with `throw;`. An exception of a family
// without Delete (wsspi::SspiException) is freed with delete.
#pragma once

#include "base/sdexception.h"

#include <memory>

struct CExceptionDelete {
    template <class T>
    void operator()(T* e) const noexcept
    {
        if constexpr (requires { e->Delete(); }) {
            if (e)
                e->Delete();
        } else {
            delete e;
        }
    }
};

template <class T>
using CaughtException = std::unique_ptr<T, CExceptionDelete>;

template <class T>
CaughtException<T> TakeException(T* thrown) noexcept
{
    return CaughtException<T>(thrown);
}
