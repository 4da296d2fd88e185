// libtallis.so's entry points and the exported client interface.
#include "casemapclient/tallisimpl.h"

#include "base/sdlogger.h"

#include <new>

namespace {

tallis::TallisImpl*& Current()
{
    static tallis::TallisImpl* object = nullptr;
    return object;
}

}  // namespace

extern "C" TALLIS_EXPORT void CreateCMObj()
{
    if (Current())
        return;
    Current() = new (std::nothrow) tallis::TallisImpl();
    if (!Current())
        SDLogPPError("CreateCMObj - out of memory");
}

extern "C" TALLIS_EXPORT ITallis* GetTallis()
{
    return Current();
}

extern "C" TALLIS_EXPORT void DestroyCMObj()
{
    tallis::TallisImpl* object = Current();
    Current() = nullptr;
    delete object;
}
