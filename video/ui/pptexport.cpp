#include "video/ui/pptexport.h"

#include "foundation/lascii.h"

// Placeholder until the presentation writer lands.
std::string PresentationFilters()
{
    return "PowerPoint File (*.ppt)|*.ppt";
}

bool IsPresentationExtension(std::string_view extension)
{
    return QVFC::AsciiEqualNoCase(extension, "ppt");
}

void SaveAsPpt(const SClipPaneContext&, const std::vector<CVideoClipForUI>&, const std::string&,
               const CreateClipFileFn&)
{
}
