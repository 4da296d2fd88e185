/* The records the viewer window's messages address (docviewkit.h,
 * ViewerMessage) and the values in them. Each record begins with its size in
 * bytes; the sender fills the size and zeroes what it does not set. Records
 * are packed to 4 bytes, so their sizes are the same in every build; a
 * pointer in a record may therefore lie on a 4-byte boundary.
 *
 * Texts in the records are Windows-1252, zero-terminated. Colours are
 * 0x00BBGGRR. Offsets count characters of the document's text stream from 1,
 * the numbering of the page XML and the word-offset XML.
 *
 * Plain C: the program and the kit are separate libraries, and only these
 * layouts cross between them. */
#ifndef PLATFORM_DOCVIEW_VIEWERRECORDS_H
#define PLATFORM_DOCVIEW_VIEWERRECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 4)

/* A place in the open document, the kit's own: the program copies it whole
 * and never looks inside, except that a position query with no answer (an
 * empty display) sets the third word to kViewerPositionNone. Positions of a
 * file that has since been closed are refused. */
typedef struct SViewerPosition {
    uint32_t words[4];
} SViewerPosition;

#define kViewerPositionNone 0xFFFFFFFFu

/* ---- view file (0x81C): opens the file; the answer comes once it is
 * converted and read, so a failure is the answer itself. */
typedef struct SViewerViewFile {
    uint32_t size;        /* 296 */
    uint32_t specType;    /* kDASpecAnsiPath (2) */
    const char* spec;     /* the path, native, UTF-8 */
    uint32_t reserved[70];
} SViewerViewFile;

/* ---- file information (0x7F2): filled by the kit. */
typedef struct SViewerFileInformation {
    uint32_t size;          /* 1208 */
    uint32_t typeNumber;    /* the kit's file type number */
    char displayName[256];  /* the kind's name */
    char path[688];         /* the open file's path (cut when longer) */
    char formatName[256];   /* the file's MIME type */
} SViewerFileInformation;

/* ---- set option (0x81A). The value sits in the record. */
typedef struct SViewerSetOption {
    uint32_t size;  /* 16 */
    uint32_t optionId;
    uint32_t flags; /* kViewerOptionForFile (2), kViewerOptionNow (3) */
    uint32_t value;
} SViewerSetOption;

#define kViewerOptionForFile 2u
#define kViewerOptionNow 3u

/* Options of the viewer window. */
#define kVwOptionFit 0x527DEu            /* 1 actual size, 2 fit the page's height, 4 its width */
#define kVwOptionContinuous 0x52A32u     /* kept; the pages always stand one below the other */
#define kVwOptionAnnotationEvents 0x52782u /* 1 clicks on annotations send annotation events */
#define kVwOptionInputCharSet 0x53BC4u   /* plain text: 0 guesses, 720907 Windows-1252 (next file) */
#define kVwOptionTextWrap 0x52A36u       /* plain text wraps at the page's width (kept; always so) */

#define kVwFitActualSize 1u
#define kVwFitHeight 2u
#define kVwFitWidth 4u

/* ---- page information (0x838): the page's size in the units asked. */
typedef struct SViewerPageInformation {
    uint32_t size;          /* 36 */
    uint32_t page;          /* from 0 */
    uint32_t unitsPerInch;  /* 1440: twips */
    void* deviceContext;    /* the reference device; may be null */
    int32_t width;          /* out */
    int32_t height;         /* out */
    uint32_t reserved[2];
} SViewerPageInformation;

/* ---- draw page (0x81D): where a page is drawn. 24-bit pixels (blue,
 * green, red), rows bottom-up, each row padded to 4 bytes: a packed DIB's
 * pixels. The caller owns the bits; the kit draws over what is there. */
typedef struct SViewerDrawTarget {
    int32_t width;
    int32_t height;
    int32_t stride;   /* bytes per row, ((width * 3 + 3) & ~3) */
    int32_t reserved;
    uint8_t* bits;    /* height * stride bytes */
} SViewerDrawTarget;

typedef struct SViewerDrawPage {
    uint32_t size;          /* 72 */
    uint32_t page;          /* from 0 */
    uint32_t flags;         /* 0 */
    uint32_t format;        /* 10 */
    uint32_t unitsPerInch;  /* 1440 */
    int32_t pageWidth;      /* the page in those units */
    int32_t pageHeight;
    int32_t outputLeft;     /* pixels of the target; 0 */
    int32_t outputTop;      /* 0 */
    int32_t outputHeight;   /* the target's height */
    int32_t outputWidth;    /* the target's width */
    SViewerDrawTarget* target;  /* the "memory device context" */
    void* referenceDevice;      /* may be null */
    uint32_t reserved[3];
} SViewerDrawPage;

/* ---- get position (0x827). */
typedef struct SViewerGetPosition {
    uint32_t size;  /* 40 */
    uint32_t kind;  /* kVwPosition... */
    SViewerPosition from;      /* kinds 9 and 10: the position; kind 11: x, y; else 0 */
    SViewerPosition position;  /* out */
} SViewerGetPosition;

#define kVwPositionStart 1u          /* the document's first character */
#define kVwPositionEnd 2u            /* its end, one past its last character */
#define kVwPositionSelectionAnchor 5u
#define kVwPositionSelectionEnd 6u   /* equal to the anchor when there is only a caret */
#define kVwPositionFirstDisplayed 7u /* third word kViewerPositionNone when nothing is shown */
#define kVwPositionLastDisplayed 8u
#define kVwPositionWordStart 9u      /* of the word at from */
#define kVwPositionWordEnd 10u       /* the position after that word's last character */
#define kVwPositionAtPoint 11u       /* the character under from's words 0 and 1 (x, y in the
                                        display's coordinates); code 25 off the text */

/* ---- map position (0x828). */
typedef struct SViewerMapPosition {
    uint32_t size;      /* 28 */
    uint32_t option;    /* kVwMapOffsetToPosition or kVwMapPositionToOffset */
    SViewerPosition position;
    uint32_t offset;
} SViewerMapPosition;

#define kVwMapOffsetToPosition 1u
#define kVwMapPositionToOffset 2u

/* ---- set selection (0x829). Equal positions leave a caret. */
typedef struct SViewerSetSelection {
    uint32_t size;  /* 36 */
    SViewerPosition anchor;
    SViewerPosition end;
} SViewerSetSelection;

/* ---- go to position (0x82A). */
typedef struct SViewerGoToPosition {
    uint32_t size;  /* 24 */
    uint32_t mode;  /* kVwGoToModeTop: at the top of the view, kVwGoToModeShow: into view when it is not */
    SViewerPosition position;
} SViewerGoToPosition;

#define kVwGoToModeTop 1u
#define kVwGoToModeShow 2u

/* ---- get text (0x82B). The text is allocated with malloc; the caller
 * frees it with free. Text at end - start characters at most. */
typedef struct SViewerGetText {
    uint32_t size;    /* 56 */
    uint32_t flags;   /* 0 */
    uint32_t format;  /* 1: Windows-1252 */
    SViewerPosition start;
    SViewerPosition end;  /* one past the last character */
    char* text;           /* out; null when there is none */
    uint32_t reserved;
} SViewerGetText;

/* ---- compare positions (0x82F). The answer is negative when a lies
 * before b, 0 when they are equal, positive after. */
typedef struct SViewerComparePositions {
    uint32_t size;  /* 40 */
    uint32_t reserved;
    SViewerPosition a;
    SViewerPosition b;
} SViewerComparePositions;

/* ---- add annotation (0x812, wParam 1): a highlighted range. */
typedef struct SViewerAddAnnotation {
    uint32_t size;  /* 60 */
    int32_t data;   /* the caller's value; non-negative (the document's own are negative) */
    SViewerPosition start;
    SViewerPosition end;  /* one past the last character */
    uint32_t display;     /* 15 */
    uint32_t user;
    uint32_t reserved[2];
    uint32_t style;       /* style id | kVwStyleIdFlag */
} SViewerAddAnnotation;

#define kVwStyleIdFlag 0x40000000u

/* ---- annotation style (0x82C). */
typedef struct SViewerAnnotationStyle {
    uint32_t size;  /* 28 */
    uint32_t styleId;
    uint32_t flags;        /* kVwStyle... bits */
    uint32_t textColour;
    uint32_t fillColour;
    uint16_t lineWidth;    /* 0x2000 with a line */
    uint16_t lineHeight;
    uint32_t lineColour;
} SViewerAnnotationStyle;

#define kVwStyleText 1u       /* the text in textColour */
#define kVwStyleFill 2u       /* the range filled with fillColour */
#define kVwStyleUnderline 4u  /* a line under the range in lineColour */
#define kVwStyleFrame 8u      /* a frame round the range in lineColour */
#define kVwStyleBold 16u      /* the line drawn twice as thick */

/* ---- next annotation (0x826): the walk through the annotations in the
 * order of their start. First kVwAnnotationFirst; then kVwAnnotationNext
 * with the reference position set to the start or the end of the one found
 * last. Answer 25 when there is no further one. */
typedef struct SViewerNextAnnotation {
    uint32_t size;   /* 68 */
    uint32_t flags;  /* kVwAnnotationFirst, kVwAnnotationNext */
    uint32_t reserved;
    SViewerPosition reference;
    int32_t data;    /* out */
    SViewerPosition start;  /* out */
    SViewerPosition end;    /* out */
    uint32_t user;   /* out */
} SViewerNextAnnotation;

#define kVwAnnotationFirst 0x1001u
#define kVwAnnotationNext 0x1004u

/* ---- annotation data (0x835): the text of the annotation with that data
 * and user value, zero-terminated within bufferSize bytes. */
typedef struct SViewerAnnotationData {
    uint32_t size;  /* 24 */
    int32_t data;
    uint32_t user;
    uint16_t bufferSize;  /* 2048 */
    uint16_t kind;        /* out: kVwAnnotationKind... */
    char* buffer;
} SViewerAnnotationData;

#define kVwAnnotationDataSize 2048u
#define kVwAnnotationKindHighlight 0u
#define kVwAnnotationKindLink 1u    /* text: the target; "#\l" and a name within the document */
#define kVwAnnotationKindAnchor 2u  /* text: the name of a destination */

/* ---- the annotation-event notification's record (lParam). */
typedef struct SViewerAnnotationEvent {
    uint32_t size;  /* 16 */
    uint32_t event; /* kVwAnnotationEventClick */
    int32_t data;
    uint32_t user;
} SViewerAnnotationEvent;

#define kVwAnnotationEventClick 1u

/* Kit command ids of the command-query notification (lParam): the parent's
 * non-zero answer takes the command over, 0 lets the kit run it. */
#define kVwCommandCopy 0x10024u
#define kVwCommandSelectAll 0x10025u

#pragma pack(pop)

#ifdef __cplusplus
}  /* extern "C" */

static_assert(sizeof(SViewerPosition) == 16, "viewer position");
static_assert(sizeof(SViewerViewFile) == 296, "view file");
static_assert(sizeof(SViewerFileInformation) == 1208, "file information");
static_assert(sizeof(SViewerSetOption) == 16, "set option");
static_assert(sizeof(SViewerPageInformation) == 36, "page information");
static_assert(sizeof(SViewerDrawPage) == 72, "draw page");
static_assert(sizeof(SViewerGetPosition) == 40, "get position");
static_assert(sizeof(SViewerMapPosition) == 28, "map position");
static_assert(sizeof(SViewerSetSelection) == 36, "set selection");
static_assert(sizeof(SViewerGoToPosition) == 24, "go to position");
static_assert(sizeof(SViewerGetText) == 56, "get text");
static_assert(sizeof(SViewerComparePositions) == 40, "compare positions");
static_assert(sizeof(SViewerAddAnnotation) == 60, "add annotation");
static_assert(sizeof(SViewerAnnotationStyle) == 28, "annotation style");
static_assert(sizeof(SViewerNextAnnotation) == 68, "next annotation");
static_assert(sizeof(SViewerAnnotationData) == 24, "annotation data");
static_assert(sizeof(SViewerAnnotationEvent) == 16, "annotation event");
#else
_Static_assert(sizeof(SViewerPosition) == 16, "viewer position");
_Static_assert(sizeof(SViewerDrawPage) == 72, "draw page");
#endif

#endif /* PLATFORM_DOCVIEW_VIEWERRECORDS_H */
