/*
 * Reports plug-in messages to FreeImage cut to length, tells accepted file formats from the rest,
 * and turns extension lists separated by bars into FreeImage's comma form.
 */
#include "image/plugins.h"

#include "util/imagekind.h"

#include <algorithm>

namespace QvImage {

int g_jbig2Format = -1;
int g_pdfFormat = -1;
int g_pexFormat = -1;

void ReportPluginMessage(int format, const std::string& text) {
  constexpr size_t kMaxText = 511;
  std::string cut = text.size() > kMaxText ? text.substr(0, kMaxText) : text;
  FreeImage_OutputMessageProc(format, "%s", cut.c_str());
}

bool IsImageTableFormat(int format) {
  // FIF_UNKNOWN is -1, the same value an unregistered plug-in id holds, so without this test an
  // unrecognised file would match the list below.
  if (format == FIF_UNKNOWN)
    return false;
  for (int f : {int(FIF_JPEG), int(FIF_TIFF), int(FIF_BMP), int(FIF_GIF), int(FIF_PNG), g_jbig2Format, g_pdfFormat,
                g_pexFormat})
    if (format == f)
      return true;
  return false;
}

std::string PluginExtensionList(int imageKind) {
  std::string list = GetImageKindExtensions(imageKind);
  std::replace(list.begin(), list.end(), '|', ',');
  return list;
}

}  // namespace QvImage
