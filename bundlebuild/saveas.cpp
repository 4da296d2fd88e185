#include "bundlebuild/saveas.h"

#include "bundlebuild/buildservices.h"

CBundleSaveAsDlgEx::CBundleSaveAsDlgEx(int32_t format, const std::string& defaultName, QWidget*, bool)
    : m_format(format), m_title(defaultName)
{
}

int CBundleSaveAsDlgEx::DoModal()
{
    RaiseNotInThisBuild("Saving the bundle in another form", "CBundleSaveAsDlgEx::DoModal");
}

CPubSaveAs::~CPubSaveAs() = default;

CPubDocSaveAs::CPubDocSaveAs(const CContentId& id, int32_t kind) : m_id(id), m_kind(kind) {}
CPubDocSaveAs::~CPubDocSaveAs() = default;

bool CPubDocSaveAs::Execute(int32_t)
{
    RaiseNotInThisBuild("Saving a copy of a bundle document", "CPubDocSaveAs::Execute");
}

CPub4BundleExporter::CPub4BundleExporter() = default;
CPub4BundleExporter::~CPub4BundleExporter() = default;

bool CPub4BundleExporter::Export(const std::string&)
{
    RaiseNotInThisBuild("Saving the bundle in the older layout", "CPub4BundleExporter::Export");
}

bool CTXXMLExporter::Export(const CContentId&, const std::string&)
{
    RaiseNotInThisBuild("Exporting a bundle transcript as XML", "CTXXMLExporter::Export");
}

