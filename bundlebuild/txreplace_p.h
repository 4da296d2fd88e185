// What the import front end and the replacement share inside the library.
#pragma once

#include "bundle/bundleevents.h"
#include "import/txisource.h"

#include <cstdint>
#include <string>

class CTXAuxData;

namespace cui::txreplace {

std::string LowerAscii(std::string text);
// A regular file at the stored path.
bool Exists(const std::string& storedPath);
// Removes the file; true when it is gone (or was never there).
bool Remove(const std::string& storedPath);
// A fresh GUID in lower-case text.
std::string NewGuidText();
// The file's aux data through the session manager; 1 when read.
int32_t ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux, bool allowAdding);
// Writes source (opened with password) to target without a password and
// with aux as its auxiliary data; target must differ from source.
bool RewriteWithAux(const std::string& source, const std::string& password, const std::string& target,
                    CTXAuxData& aux);

// The video side file of an import record: none when empty or when it
// names a video XML that does not exist (a .vid is kept untested).
struct SSideFile {
    std::string path;
    bool present = false;
    bool isXml = false;
    bool isVid = false;
};
SSideFile SideFileOf(const CTxImportData& record);

}  // namespace cui::txreplace

namespace cui {
// The bundle's video synchronisation data of the transcript from a ".vid"
// file.
bool ConvertVidSideFile(const std::string& vidPath, const CContentId& transcript);
}  // namespace cui
