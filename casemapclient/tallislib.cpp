// libtallis.so's entry points and the exported client interface.
#include "casemapclient/tallisimpl.h"

#include "base/sdlogger.h"

#include <exception>
#include <string>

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
    try {
        Current() = new tallis::TallisImpl();
    } catch (const std::exception& error) {
        // The host learns of it by GetTallis answering null.
        SDLogPPError(std::string("CreateCMObj - the client could not be made: ") + error.what());
    }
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
