// A stand-in for the viewer kit's data-access and export calls: a document
// is any existing file; an export writes the text the test put in for its
// output format (and for the word-offset XML, per input character set),
// and every call is recorded. A test may make one kind of call fail.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kitstandin {

struct SScript {
    // Output per format; the word-offset XML per input character set.
    std::string pageXml;
    std::map<uint32_t, std::string> wordXml;
    // The call (by name: "DAOpenDocument", "EXOpenExport", "EXRunExport",
    // "EXCloseExport") that fails, with that code.
    std::string failCall;
    uint32_t failCode = 0;
};

// Resets the script and the record.
void Reset(const SScript& script = {});
// One line per call: "DAOpenDocument <path>", "DASetOption <id>=<value>",
// "EXOpenExport <format> <path>", "EXRunExport", "EXCloseExport",
// "DACloseDocument".
const std::vector<std::string>& Calls();
// Documents opened and not closed.
int OpenDocuments();

}  // namespace kitstandin
