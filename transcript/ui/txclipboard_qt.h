// The system clipboard for the transcript library's copy commands, over
// Qt's QClipboard. Install one with SetTXClipboard at start-up (after the
// QApplication exists).
//
// Threads: the user-interface thread.
#pragma once

#include "transcript/txtext.h"

class CQtTXClipboard : public ITXClipboard {
public:
    // False when there is no Qt application (and so no clipboard).
    bool Open(void* window) override;
    void Empty() override;
    // The Windows-1252 text goes to the clipboard as Unicode text.
    bool SetText(TXGlobalHandle block) override;
    void Close() override {}
};
