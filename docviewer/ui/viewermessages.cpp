#include "docviewer/ui/viewermessages.h"

#include "docviewer/viewertechkit.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ViewerMsg {

namespace {

// The get-text message's text format.
constexpr uint32_t kTextWindows1252 = 1;

template <class T>
T Zeroed(uint32_t size)
{
    T record;
    std::memset(&record, 0, sizeof record);
    record.size = size;
    return record;
}

template <class T>
uint32_t SendRecord(SccVwWindow* viewer, uint32_t message, T& record, uintptr_t wParam = 0)
{
    return static_cast<uint32_t>(Send(viewer, message, wParam, reinterpret_cast<intptr_t>(&record)));
}

}  // namespace

intptr_t Send(SccVwWindow* viewer, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions();
    if (viewer == nullptr || kit == nullptr || kit->sendMessage == nullptr)
        return kKitBadParameter;
    return kit->sendMessage(viewer, message, wParam, lParam);
}

uint32_t ViewFile(SccVwWindow* viewer, const std::string& path)
{
    auto record = Zeroed<SViewerViewFile>(sizeof(SViewerViewFile));
    record.specType = kDASpecAnsiPath;
    record.spec = path.c_str();
    return SendRecord(viewer, kVwViewFile, record);
}

uint32_t CloseFile(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwCloseFile));
}

uint32_t Copy(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwCopy));
}

uint32_t FileInformation(SccVwWindow* viewer, SViewerFileInformation& information)
{
    information = Zeroed<SViewerFileInformation>(sizeof(SViewerFileInformation));
    const uint32_t code = SendRecord(viewer, kVwFileInformation, information);
    // The kit's texts are its own: never trust them to be terminated.
    information.displayName[sizeof information.displayName - 1] = '\0';
    information.path[sizeof information.path - 1] = '\0';
    information.formatName[sizeof information.formatName - 1] = '\0';
    return code;
}

uint32_t SetOption(SccVwWindow* viewer, uint32_t option, uint32_t flags, uint32_t value)
{
    auto record = Zeroed<SViewerSetOption>(sizeof(SViewerSetOption));
    record.optionId = option;
    record.flags = flags;
    record.value = value;
    return SendRecord(viewer, kVwSetOption, record);
}

uint32_t PageInformation(SccVwWindow* viewer, uint32_t page, const void* deviceContext, int32_t& width,
                         int32_t& height)
{
    auto record = Zeroed<SViewerPageInformation>(sizeof(SViewerPageInformation));
    record.page = page;
    record.unitsPerInch = 1440;
    record.deviceContext = const_cast<void*>(deviceContext);
    const uint32_t code = SendRecord(viewer, kVwPageInformation, record);
    width = record.width;
    height = record.height;
    return code;
}

uint32_t DrawPage(SccVwWindow* viewer, SViewerDrawPage& record)
{
    record.size = sizeof(SViewerDrawPage);
    return SendRecord(viewer, kVwDrawPage, record);
}

uint32_t BeginPageDraw(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwBeginPageDraw));
}

uint32_t EndPageDraw(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwEndPageDraw));
}

uint32_t GetPosition(SccVwWindow* viewer, uint32_t kind, SViewerPosition& position, const SViewerPosition* from)
{
    auto record = Zeroed<SViewerGetPosition>(sizeof(SViewerGetPosition));
    record.kind = kind;
    if (from != nullptr)
        record.from = *from;
    const uint32_t code = SendRecord(viewer, kVwGetPosition, record);
    position = record.position;
    return code;
}

uint32_t OffsetToPosition(SccVwWindow* viewer, uint32_t offset, SViewerPosition& position)
{
    auto record = Zeroed<SViewerMapPosition>(sizeof(SViewerMapPosition));
    record.option = kVwMapOffsetToPosition;
    record.offset = offset;
    const uint32_t code = SendRecord(viewer, kVwMapPosition, record);
    position = record.position;
    return code;
}

uint32_t PositionToOffset(SccVwWindow* viewer, const SViewerPosition& position, uint32_t& offset)
{
    auto record = Zeroed<SViewerMapPosition>(sizeof(SViewerMapPosition));
    record.option = kVwMapPositionToOffset;
    record.position = position;
    const uint32_t code = SendRecord(viewer, kVwMapPosition, record);
    offset = record.offset;
    return code;
}

uint32_t SetSelection(SccVwWindow* viewer, const SViewerPosition& anchor, const SViewerPosition& end)
{
    auto record = Zeroed<SViewerSetSelection>(sizeof(SViewerSetSelection));
    record.anchor = anchor;
    record.end = end;
    return SendRecord(viewer, kVwSetSelection, record);
}

uint32_t GoToPosition(SccVwWindow* viewer, uint32_t mode, const SViewerPosition& position)
{
    auto record = Zeroed<SViewerGoToPosition>(sizeof(SViewerGoToPosition));
    record.mode = mode;
    record.position = position;
    return SendRecord(viewer, kVwGoToPosition, record);
}

uint32_t GoToTop(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwGoToTop, 1));
}

uint32_t GetText(SccVwWindow* viewer, const SViewerPosition& start, const SViewerPosition& end, std::string& text)
{
    auto record = Zeroed<SViewerGetText>(sizeof(SViewerGetText));
    record.format = kTextWindows1252;
    record.start = start;
    record.end = end;
    const uint32_t code = SendRecord(viewer, kVwGetText, record);
    text.clear();
    if (record.text != nullptr) {
        text = record.text;
        std::free(record.text);
    }
    return code;
}

int32_t ComparePositions(SccVwWindow* viewer, const SViewerPosition& a, const SViewerPosition& b)
{
    if (viewer == nullptr || GetViewerKitWindowFunctions() == nullptr)
        return 0;
    auto record = Zeroed<SViewerComparePositions>(sizeof(SViewerComparePositions));
    record.a = a;
    record.b = b;
    return static_cast<int32_t>(Send(viewer, kVwComparePositions, 0, reinterpret_cast<intptr_t>(&record)));
}

uint32_t AddAnnotation(SccVwWindow* viewer, SViewerAddAnnotation& record)
{
    record.size = sizeof(SViewerAddAnnotation);
    return SendRecord(viewer, kVwAddAnnotation, record, 1);
}

uint32_t RemoveAllAnnotations(SccVwWindow* viewer)
{
    return static_cast<uint32_t>(Send(viewer, kVwRemoveAllAnnotations));
}

uint32_t AnnotationStyle(SccVwWindow* viewer, SViewerAnnotationStyle& record)
{
    record.size = sizeof(SViewerAnnotationStyle);
    return SendRecord(viewer, kVwAnnotationStyle, record);
}

uint32_t NextAnnotation(SccVwWindow* viewer, SViewerNextAnnotation& record)
{
    record.size = sizeof(SViewerNextAnnotation);
    return SendRecord(viewer, kVwNextAnnotation, record);
}

uint32_t AnnotationData(SccVwWindow* viewer, int32_t data, uint32_t user, uint32_t& kind, std::string& text)
{
    std::vector<char> buffer(kVwAnnotationDataSize, '\0');
    auto record = Zeroed<SViewerAnnotationData>(sizeof(SViewerAnnotationData));
    record.data = data;
    record.user = user;
    record.bufferSize = static_cast<uint16_t>(kVwAnnotationDataSize);
    record.buffer = buffer.data();
    const uint32_t code = SendRecord(viewer, kVwAnnotationData, record);
    buffer.back() = '\0';
    kind = record.kind;
    text = code == kKitOk ? std::string(buffer.data()) : std::string();
    return code;
}

}  // namespace ViewerMsg
