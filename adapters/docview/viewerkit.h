/* The viewer half of the document viewer kit (libsccvw.so): the window
 * "SCCVIEWER" with its drawing child "SCCDISPLAY", driven by the messages of
 * docviewkit.h (ViewerMessage) with the records of viewerrecords.h, telling
 * its parent what happens through the notifications of docviewkit.h
 * (ViewerNotification).
 *
 * The program loads the library at run time and looks these functions up by
 * name; no C++ type crosses, so the header is plain C and Qt-free. Widgets
 * cross as void* (QWidget*). Everything runs on the user-interface thread.
 *
 * Notifications come through Qt's queued invocation, after the message that
 * caused them has answered, in the order they arose; the selection-changed
 * notification of the set-selection message is sent during it. */
#ifndef PLATFORM_DOCVIEW_VIEWERKIT_H
#define PLATFORM_DOCVIEW_VIEWERKIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SCCVW_API __attribute__((visibility("default")))

/* Opaque: one "SCCVIEWER" window. */
typedef struct SccVwWindow SccVwWindow;

/* Receives the kit's notifications (0x851 ...) for the viewer's parent and
 * answers as a window procedure would (the command query's answer is used). */
typedef intptr_t (*SccVwNotifyProc)(void* context, uint32_t notification, uintptr_t wParam, intptr_t lParam);

/* Window styles the kit looks at. */
#define kSccVwStyleChild 0x40000000u
#define kSccVwStyleVisible 0x10000000u

/* Creates a viewer window of class className ("SCCVIEWER") as a child of
 * parentWidget (a QWidget*, may be null), shown when style has
 * kSccVwStyleVisible. 0 with *window set, or a kit code (DAGetErrorString
 * gives its text): 15 for another class name or no window pointer. */
SCCVW_API uint32_t SccVwCreateWindow(const char* className, void* parentWidget, uint32_t style,
                                     SccVwNotifyProc notify, void* context, SccVwWindow** window);

/* One message (docviewkit.h's ViewerMessage); lParam addresses its record.
 * The answer is 0 or a kit code, or what the message's record says
 * (compare positions: the order). */
SCCVW_API intptr_t SccVwSendMessage(SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* The QWidget* of "SCCVIEWER" (objectName "SCCVIEWER"), and of its drawing
 * child "SCCDISPLAY" (objectName "SCCDISPLAY"), where the mouse goes. */
SCCVW_API void* SccVwWidget(SccVwWindow* window);
SCCVW_API void* SccVwDisplayWidget(SccVwWindow* window);

/* Closes the open file and destroys the window; no notification follows. */
SCCVW_API void SccVwDestroyWindow(SccVwWindow* window);

/* The table the program fills by looking the functions above up by name. */
typedef struct SViewerKitWindowFunctions {
    uint32_t (*createWindow)(const char*, void*, uint32_t, SccVwNotifyProc, void*, SccVwWindow**);
    intptr_t (*sendMessage)(SccVwWindow*, uint32_t, uintptr_t, intptr_t);
    void* (*widget)(SccVwWindow*);
    void* (*displayWidget)(SccVwWindow*);
    void (*destroyWindow)(SccVwWindow*);
} SViewerKitWindowFunctions;

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* PLATFORM_DOCVIEW_VIEWERKIT_H */
