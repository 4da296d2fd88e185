// How the word index makes its print handler. The handler is printing's
// (cui::CPubWIPrintHandler, print/ui/pubwiprinthandler.h), and printing
// links the word index, so the word index holds only a factory that
// printing installs (cui::InstallPubWIPrintHandler).
//
// Threads: the user-interface thread.
#pragma once

#include "search/ui/wiwordlist.h"

#include <functional>
#include <memory>

class CBasePS;

namespace cui {
class CPubWIPrintHandler;
}

namespace wiprint {

// setup: not owned (may be null: the theme's word-index setup).
using PrintHandlerFactory =
    std::function<cui::CPubWIPrintHandler*(const CBasePS* setup, std::shared_ptr<IWIWordList> list)>;

// Replaces the factory (empty: none); the previous one.
PrintHandlerFactory SetPrintHandlerFactory(PrintHandlerFactory factory);
// A new handler over the list, owned by the caller; null while printing
// has installed no factory.
cui::CPubWIPrintHandler* CreatePrintHandler(const CBasePS* setup, std::shared_ptr<IWIWordList> list);

}  // namespace wiprint
