// The program's own operations behind the transcript tree's commands
// (shell/txtreeitems.h's ITxItemOperations): the transcript operations
// controller (txops.h) for saves, properties and the cover-page dialogs;
// printing, importing, signatures and removal through their parts' front
// ends. What this build cannot do answers not available, and the update
// pass keeps those commands disabled; called from elsewhere, they raise the
// application exception naming what is missing.
//
// The viewer's start-up installs them with SetTxItemOperations.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/txtreeitems.h"

// One object for the program's life.
NavTreeItems::ITxItemOperations& ProgramTxItemOperations();
