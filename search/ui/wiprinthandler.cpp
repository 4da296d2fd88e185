/*
 * Holds one process-wide factory for print handlers, empty until another module sets it, and
 * passes each request on to it, giving null while it is empty.
 */
#include "search/ui/wiprinthandler.h"

#include <utility>

namespace wiprint {

namespace {
PrintHandlerFactory& Factory()
{
    static PrintHandlerFactory factory;
    return factory;
}
}  // namespace

PrintHandlerFactory SetPrintHandlerFactory(PrintHandlerFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

cui::CPubWIPrintHandler* CreatePrintHandler(const CBasePS* setup, std::shared_ptr<IWIWordList> list)
{
    return Factory() ? Factory()(setup, std::move(list)) : nullptr;
}

}  // namespace wiprint
