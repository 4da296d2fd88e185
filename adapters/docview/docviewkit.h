// The document viewer kit's C interface: its data-access calls (a document
// opened from a file, options set on it), its export calls (the document
// written as page XML or word-offset XML) and the numbers the kit and its
// callers share: result codes, options, output formats and the viewer
// window's messages and notifications.
//
// The kit is a shared library of its own (LibreOffice converts, MuPDF reads
// the pages); the native document readers in docviewer/ and the search core
// call it through these functions. Paths handed to it are native paths
// (UTF-8) of this file system. Every call answers a KitResult as a 32-bit
// code, 0 for success; nothing throws across this boundary.
//
// Threads: the data-access and export calls may run on any one thread at a
// time per document; the viewer window belongs to the user-interface thread.
#pragma once

#include <cstdint>

// What the kit's shared library exports; everything else in it stays hidden.
#define DOCVIEWKIT_API __attribute__((visibility("default")))

// ------------------------------------------------------------ result codes

// The kit's result codes. Their user texts are GetViewerTechErrorTitle and
// GetViewerTechErrorDescription (docviewer/vterrors.h); the codes there not
// named here are the kit's rarer inner failures.
enum KitResult : uint32_t {
    kKitOk = 0,
    kKitInvalidFileId = 1,
    kKitFilterLoadFailed = 2,
    kKitFilterAllocFailed = 3,
    kKitFormatNotSupported = 4,
    kKitDisplayInitFailed = 5,
    kKitChunkerInitFailed = 6,
    kKitFileOpenFailed = 7,
    kKitUnknown = 8,
    kKitFileCorrupt = 9,
    kKitFileEmpty = 10,
    kKitFileProtected = 11,
    kKitSupplementalOpenFailed = 12,
    kKitAllocFailed = 13,
    kKitUnsupportedFormat = 14,
    kKitBadParameter = 15,
    kKitNoFile = 16,
    kKitUnsupportedFeature = 17,
    kKitUnknown2 = 18,
    kKitNoDisplayEngine = 19,
    kKitCancelled = 20,
    kKitNotInitialized = 21,
    kKitAtLastPage = 22,
    kKitNoSuchPage = 23,
    kKitMessageHandled = 24,
    kKitNoneFound = 25,
    kKitRawTextDisabled = 26,
    kKitTimedOut = 27,
    kKitInitFailed = 28,
    kKitPrintBusy = 29,
    kKitOutOfMemory = 30,
    kKitUnexpectedEof = 31,
    kKitAborted = 32,
    kKitCharMapFailed = 33,
    kKitFileCreateFailed = 34,
    kKitMoreData = 35,
    kKitViewerExited = 36,
    kKitNoItem = 37,
    kKitFileChanged = 38,
    kKitFilterAccessViolation = 39,
    kKitFilterDivideByZero = 40,
    kKitFilterException = 41,
    kKitFilterScrambleTest = 42,
    kKitTileSizeExceeded = 43,
    kKitRemoteDataError = 44,
    kKitDataNotAvailable = 45,
    kKitBufferTooSmall = 46,
    kKitFileWriteFailed = 47,
    kKitMemoryLeak = 48,
    kKitNotHandled = 50,
    kKitNoDataToDisplay = 51,
    kKitSystemError = 128,
    kKitMemoryFull = 256,
    kKitInvalidPath = 325,
    kKitExternalUrlReference = 336,
};

// ------------------------------------------------------------ data access

// An open document of the kit, and an export of one; opaque.
struct DADocument;
struct EXExport;
using DAHandle = DADocument*;
using EXHandle = EXExport*;

// How a document's source is given: a path (native, UTF-8, on this platform).
enum DASpecType : uint32_t {
    kDASpecAnsiPath = 2,
};

// Document options (each a 32-bit value).
enum DAOption : uint32_t {
    kDAOptionExportGraphics = 75,      // value kDAExportGraphicsNone
    kDAOptionExportFormatting = 77,    // value 1
    kDAOptionInputCharSet = 342980,    // plain text: 0 guesses, kDACharSetWindows1252 forces
};

// Values of the options above.
inline constexpr uint32_t kDAExportGraphicsNone = 0x400000;
inline constexpr uint32_t kDAExportFormattingOn = 1;
inline constexpr uint32_t kDACharSetGuess = 0;
inline constexpr uint32_t kDACharSetWindows1252 = 720907;  // 0xB000B

// Output formats of an export.
enum EXOutputFormat : uint32_t {
    kEXFormatPageXml = 1183,        // page, ordinal, name, first child body
    kEXFormatWordOffsetXml = 1305,  // paragraphs with their character offsets
};

// Size of the buffer DAGetErrorString fills.
inline constexpr uint32_t kDAErrorStringSize = 256;

extern "C" {

DOCVIEWKIT_API uint32_t DAInit();
DOCVIEWKIT_API uint32_t DADeInit();
// Opens the document at path; *document is set on success.
DOCVIEWKIT_API uint32_t DAOpenDocument(DAHandle* document, uint32_t specType, const char* path, uint32_t flags);
// Sets an option; value points to size (4) bytes.
DOCVIEWKIT_API uint32_t DASetOption(DAHandle document, uint32_t optionId, const void* value, uint32_t size);
DOCVIEWKIT_API uint32_t DACloseDocument(DAHandle document);
// The kit's text for a code, zero-terminated within size bytes.
DOCVIEWKIT_API uint32_t DAGetErrorString(uint32_t code, char* buffer, uint32_t size);

// Callback of an export; the readers pass none.
using EXCallback = uint32_t (*)(EXHandle exportHandle, void* data, uint32_t reason, void* info);

// Opens an export of the document to outputPath in outputFormat; flags and
// reserved are 0; *exportHandle is set on success.
DOCVIEWKIT_API uint32_t EXOpenExport(DAHandle document, uint32_t outputFormat, uint32_t specType, const char* outputPath,
                      uint32_t flags, uint32_t reserved, EXCallback callback, void* callbackData,
                      EXHandle* exportHandle);
// Writes the output file.
DOCVIEWKIT_API uint32_t EXRunExport(EXHandle exportHandle);
DOCVIEWKIT_API uint32_t EXCloseExport(EXHandle exportHandle);

}  // extern "C"

// ------------------------------------------------------------ viewer window

// Window class names of the viewer and its drawing child.
inline constexpr const char* kViewerWindowClass = "SCCVIEWER";
inline constexpr const char* kViewerDisplayClass = "SCCDISPLAY";

// Messages to the viewer window. lParam addresses a record that begins with
// its size in bytes; a viewer position is an opaque 16-byte value; the
// answer is 0 or a KitResult.
enum ViewerMessage : uint32_t {
    kVwCloseFile = 0x7E9,
    kVwCopy = 0x7EC,
    kVwFileInformation = 0x7F2,     // 1208-byte record
    kVwAddAnnotation = 0x812,       // 60
    kVwRemoveAllAnnotations = 0x813,
    kVwSetOption = 0x81A,           // 16: size, option id, flags, pointer to the value
    kVwViewFile = 0x81C,            // 296
    kVwDrawPage = 0x81D,            // 72
    kVwBeginPageDraw = 0x81E,
    kVwEndPageDraw = 0x821,
    kVwNextAnnotation = 0x826,      // 68
    kVwGetPosition = 0x827,         // 40
    kVwMapPosition = 0x828,         // 28
    kVwSetSelection = 0x829,        // 36
    kVwGoToPosition = 0x82A,        // 24
    kVwGetText = 0x82B,             // 56
    kVwAnnotationStyle = 0x82C,     // 28
    kVwGoToTop = 0x82E,
    kVwComparePositions = 0x82F,    // 40
    kVwAnnotationData = 0x835,      // 24
    kVwPageInformation = 0x838,     // 36
};

// Notifications the viewer sends its parent.
enum ViewerNotification : uint32_t {
    kVnSelectionChanged = 0x851,
    kVnDisplay = 0x853,
    kVnAnnotationEvent = 0x858,
    kVnRightButton = 0x85B,
    kVnDisplayRangeChanged = 0x85D,
    kVnFileLoading = 0x868,         // lParam the progress, -1 when complete
    kVnCommandQuery = 0x869,
    kVnDocumentReady = 0x86A,
};

// The loading progress that means the whole file is loaded.
inline constexpr int32_t kVnFileLoadingComplete = -1;
