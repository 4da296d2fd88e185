// IFileStreamSD: the output stream the report engine writes a transformed
// report through. Open names the file (a wide path, as callers of the stream
// hand it), Write takes the transform's bytes, Close puts the file in place.
// The file is written through the file layer's replacement: it appears whole
// at Close, and a failed write or a stream given up leaves an existing file
// as it was.
//
// Results are 0 for success and a failure code otherwise (EFileStreamResult).
// Threads: one stream, one thread.
#pragma once

#include "util/xsltransform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum EFileStreamResult : int32_t {
    eFileStreamOk = 0,
    eFileStreamNotOpen = 1,
    eFileStreamOpenFailed = 2,
    eFileStreamWriteFailed = 3,
    eFileStreamCloseFailed = 4,
    eFileStreamCreateFailed = 5,
};

class IFileStreamSD : public IXslOutput {
public:
    ~IFileStreamSD() override = default;
    virtual int32_t Open(const std::wstring& path) = 0;
    [[nodiscard]] virtual int32_t Close() = 0;
};

// The stream over a file; made by CreateFileStreamSD.
std::unique_ptr<IFileStreamSD> NewFileStreamSD();

// How the engine makes its stream: NewFileStreamSD unless a test installs
// another maker (an empty one restores it). The result, and the stream, are
// null when it cannot be made; *result then holds the failure code.
using FileStreamFactory = std::function<std::unique_ptr<IFileStreamSD>(int32_t* result)>;
void SetFileStreamFactory(FileStreamFactory factory);
std::unique_ptr<IFileStreamSD> CreateFileStreamSD(int32_t* result);
