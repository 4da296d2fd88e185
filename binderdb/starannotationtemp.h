// The star annotations of a content as a temporary XML file, for the case
// forms that upload it. Header only; used inside binderdb.
#pragma once

#include "base/sdlogger.h"
#include "docviewer/starannotation.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace starannotation_detail {

// Saves the list to a new private file in `folder` and hands its path to
// `use`; true when both succeed. The file is removed afterwards either way.
template <typename Use>
bool WithStarAnnotationFile(const std::string& folder, const CStarAnnotationList& annotations, Use use) {
    std::string temp = folder + "qvstars-XXXXXX.xml";
    const int fd = platform::fs::Current().MakeTemp(temp, 4);
    if (fd < 0) {
        SDLogPPErrorF("No temporary file for star annotations: %s", std::strerror(errno));
        return false;
    }
    (void)platform::fs::Current().Close(fd);  // nothing was written through fd: the Save below writes by path
    CStarAnnotationXMLFile file;
    const bool ok = file.Save(temp, annotations) && use(temp);
    (void)platform::fs::Current().Remove(temp.c_str());  // clean-up of a temporary; ok answers for the save and its use
    return ok;
}

}  // namespace starannotation_detail
