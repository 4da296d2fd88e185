/*
 * Saves through the shared bitmap writer under the format number JBig2Init stored; a negative
 * number gives EINVAL.
 */
#include "image/jbig2file.h"

#include "image/bitmapio.h"
#include "image/plugins.h"

#include <cerrno>

namespace JBIG2 {

int SaveBitmapToFile(FIBITMAP* bitmap, const std::string& path) {
    if (QvImage::g_jbig2Format < 0)
        return EINVAL;
    return QvImage::SaveBitmapToFile(FREE_IMAGE_FORMAT(QvImage::g_jbig2Format), bitmap, path, 0);
}

}  // namespace JBIG2
