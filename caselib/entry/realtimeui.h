// The realtime pieces' dialogs, message boxes, user-interface thread and
// main window, in Qt over the host's own windows.
#pragma once

void InstallRealtimeUserInterface();
