// The JBIG2 kit: a C-style interface for reading pages of JBIG2 files and
// writing new ones, with the calls and property numbers the image plug-in
// uses. Decoding runs jbig2dec on the global segments and the one page's
// segments (so page k costs no decoding of the pages before it), under a
// cap on the bytes it may allocate; encoding is our lossless generic-region
// encoder.
//
// Results: 0 for success, a negative JB2_Error otherwise. Messages of the
// decoder reach the message callback given (kind 1 information, 11 warning,
// 91 error). Threads: a document or compression belongs to one thread;
// the memory cap and the time budget are process-wide and read when a page
// is decoded. The time budget takes one real-time signal (SIGRTMIN + 4),
// and a timer of the decoding thread's processor time per page.
#pragma once

#include <cstddef>
#include <cstdint>

using JB2_Error = int32_t;

enum : JB2_Error {
    JB2_OK = 0,
    JB2_Error_Invalid_Argument = -3,
    JB2_Error_Failed_Allocation = -5,
    JB2_Error_Missing_Block = -6,
    JB2_Error_Invalid_Page = -7,
    JB2_Error_Invalid_Property = -8,
    JB2_Error_Not_JBIG2 = -10,
    JB2_Error_Damaged_File = -11,
    JB2_Error_Decoding = -12,
    JB2_Error_Memory_Limit = -13,
    JB2_Error_Read = -14,
    JB2_Error_Write = -15,
    JB2_Error_Time_Limit = -16,
    JB2_Error_Row_Callback = -23,
};

enum JB2_Property : int32_t {
    JB2_Property_Number_Of_Pages = 10,
    JB2_Property_Page_Width = 11,
    JB2_Property_Page_Height = 12,
    JB2_Property_Page_X_Resolution = 13,
    JB2_Property_Page_Y_Resolution = 14,
    JB2_Property_Generic_Coder = 30,
    JB2_Property_Generic_Template = 40,
    JB2_Property_Symbol_Template = 41,
    JB2_Property_Symbol_Matching = 50,
    JB2_Property_Symbol_Matching_Quality = 51,
    JB2_Property_Encoding_Mode = 60,
};

inline constexpr int32_t JB2_Generic_Coder_MMR = 10;
inline constexpr int32_t JB2_Generic_Coder_Arithmetic = 20;
inline constexpr int32_t JB2_Export_Standalone_File = 10;

inline constexpr int JB2_Message_Info = 1;
inline constexpr int JB2_Message_Warning = 11;
inline constexpr int JB2_Message_Error = 91;

struct JB2_Document;
struct JB2_Compression;
using JB2_Handle_Document = JB2_Document*;
using JB2_Handle_Compress = JB2_Compression*;

using JB2_Callback_Alloc = void* (*)(size_t size, void* user);
using JB2_Callback_Free = JB2_Error (*)(void* block, void* user);
// Bytes read at offset (from the start of the file); short at the end.
using JB2_Callback_Read = size_t (*)(unsigned char* buffer, size_t offset, size_t size, void* user);
using JB2_Callback_Message = void (*)(const char* text, int kind, void* user);
// One decoded row, index from the top, packed MSB first, 1 black.
using JB2_Callback_Row = JB2_Error (*)(const unsigned char* row, size_t rowIndex, size_t width,
                                       int32_t unused, void* user);
using JB2_Callback_Write = size_t (*)(const unsigned char* buffer, size_t offset, size_t size, void* user);

// Reads the file's segment index; fails for a file that is not JBIG2 or
// whose segment structure is damaged.
JB2_Error JB2_Document_Start(JB2_Handle_Document* document, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Read read,
                             void* readUser, JB2_Callback_Message message, void* messageUser);
// Properties 10 (pages) and 11 to 14 of the selected page.
JB2_Error JB2_Document_Get_Property(JB2_Handle_Document document, int32_t property, int32_t* value);
// Selects a page, 0 first.
JB2_Error JB2_Document_Set_Page(JB2_Handle_Document document, int32_t page);
// Decodes the selected page and hands every row, top first, to the row
// callback before returning. The scale and region values are accepted and
// must be 1, 1 and 0 (the whole page at full size).
JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document document, int32_t scaleX, int32_t scaleY,
                                       int32_t left, int32_t top, int32_t width, int32_t height,
                                       JB2_Callback_Row row, void* rowUser);
// Writes the document as a file through the write callback.
JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write,
                                       void* writeUser, int32_t format);
// Frees the document and clears the handle; no handle is fine.
JB2_Error JB2_Document_End(JB2_Handle_Document* document);

JB2_Error JB2_Compress_Start(JB2_Handle_Compress* compression, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Message message,
                             void* messageUser);
// Width and height must be set before the first line; the others are
// accepted with the values an arithmetic, lossless encoder can honour
// (generic coder 20, template 0).
JB2_Error JB2_Compress_Set_Property(JB2_Handle_Compress compression, int32_t property, int32_t value);
JB2_Error JB2_Compress_Line(JB2_Handle_Compress compression, const unsigned char* row);
// Finishes; hands the document (to export and end) when document is given,
// else discards it. Clears the handle.
JB2_Error JB2_Compress_End(JB2_Handle_Compress* compression, JB2_Handle_Document* document);

// The most bytes one page's decoding may allocate; returns the previous cap.
size_t JB2_Set_Memory_Limit(size_t bytes);
inline constexpr size_t JB2_Default_Memory_Limit = size_t(384) << 20;

// The processor time one page's decoding may take, in microseconds: the
// base, plus per megapixel of the page but no more than per kilobyte of
// the page's segments (a small file gets little time whatever page size it
// claims). A page past it fails with JB2_Error_Time_Limit and a message.
// A base of 0 turns the budget off. Process-wide, read when a page is
// decoded.
void JB2_Set_Time_Budget(uint64_t baseMicroseconds, uint64_t perMegapixel, uint64_t perKilobyte);
inline constexpr uint64_t JB2_Default_Time_Budget_Base = 150000;
inline constexpr uint64_t JB2_Default_Time_Budget_Per_Megapixel = 25000;
inline constexpr uint64_t JB2_Default_Time_Budget_Per_Kilobyte = 20000;
