// The bundle's word-index print handler: the transcript word-index handler
// with its own layout of a word's page references (page:line, further
// lines of the same page after a comma, one blank between pages; a wrapped
// or regrouped reference written in full).
//
// The word index reaches it through the factory InstallPubWIPrintHandler
// sets (printing links the word index, not the other way round).
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/wiprinthandler.h"

namespace cui {

class CPubWIPrintHandler : public CPVXWIPrintHandler {
public:
    CPubWIPrintHandler(CTXFile* file, std::shared_ptr<IWIWordList> list, bool showProgress,
                       CBasePS* setup = nullptr);
    ~CPubWIPrintHandler() override;

    int FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect, CConcordedWord* word,
                             int firstReference) override;
};

// Lets the word index's controls make this handler.
void InstallPubWIPrintHandler();

}  // namespace cui
