// One typed call per message of the kit's viewer window ("SCCVIEWER"):
// each fills the message's size-first record (viewerrecords.h), sends it
// through the loaded kit's SccVwSendMessage and answers the kit's code
// (KitResult: 0 for success), or what the message answers otherwise.
// Without a viewer window or a loaded kit every call answers
// kKitBadParameter and sends nothing.
//
// Threads: the user-interface thread only.
#pragma once

#include "adapters/docview/docviewkit.h"
#include "adapters/docview/viewerrecords.h"

#include <cstdint>
#include <string>

typedef struct SccVwWindow SccVwWindow;

namespace ViewerMsg {

intptr_t Send(SccVwWindow* viewer, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

uint32_t ViewFile(SccVwWindow* viewer, const std::string& path);
uint32_t CloseFile(SccVwWindow* viewer);
uint32_t Copy(SccVwWindow* viewer);
uint32_t FileInformation(SccVwWindow* viewer, SViewerFileInformation& information);
uint32_t SetOption(SccVwWindow* viewer, uint32_t option, uint32_t flags, uint32_t value);
// Width and height in units per inch (1440: twips) of page (from 0).
uint32_t PageInformation(SccVwWindow* viewer, uint32_t page, const void* deviceContext, int32_t& width,
                         int32_t& height);
uint32_t DrawPage(SccVwWindow* viewer, SViewerDrawPage& record);
uint32_t BeginPageDraw(SccVwWindow* viewer);
uint32_t EndPageDraw(SccVwWindow* viewer);
// from: the input position of kinds 9, 10 and 11 (zeroed when null).
uint32_t GetPosition(SccVwWindow* viewer, uint32_t kind, SViewerPosition& position,
                     const SViewerPosition* from = nullptr);
uint32_t OffsetToPosition(SccVwWindow* viewer, uint32_t offset, SViewerPosition& position);
uint32_t PositionToOffset(SccVwWindow* viewer, const SViewerPosition& position, uint32_t& offset);
uint32_t SetSelection(SccVwWindow* viewer, const SViewerPosition& anchor, const SViewerPosition& end);
uint32_t GoToPosition(SccVwWindow* viewer, uint32_t mode, const SViewerPosition& position);
uint32_t GoToTop(SccVwWindow* viewer);
// The text from start to end (Windows-1252); empty when the kit gives none.
uint32_t GetText(SccVwWindow* viewer, const SViewerPosition& start, const SViewerPosition& end, std::string& text);
// Negative, 0 or positive as a lies before, at or after b; 0 without a viewer.
int32_t ComparePositions(SccVwWindow* viewer, const SViewerPosition& a, const SViewerPosition& b);
uint32_t AddAnnotation(SccVwWindow* viewer, SViewerAddAnnotation& record);
uint32_t RemoveAllAnnotations(SccVwWindow* viewer);
uint32_t AnnotationStyle(SccVwWindow* viewer, SViewerAnnotationStyle& record);
uint32_t NextAnnotation(SccVwWindow* viewer, SViewerNextAnnotation& record);
// The data text (at most 2047 bytes) and kind of an annotation.
uint32_t AnnotationData(SccVwWindow* viewer, int32_t data, uint32_t user, uint32_t& kind, std::string& text);

}  // namespace ViewerMsg
