#include "import/converters/structfinder.h"

struct CStructureFinder::Impl {
    TXStructureCallback callback;
    void* context;
};

CStructureFinder::CStructureFinder(TXStructureCallback callback, void* context)
    : m_impl(std::make_unique<Impl>(Impl{callback, context}))
{
}

CStructureFinder::~CStructureFinder() = default;

void CStructureFinder::AddLine(int32_t, const CTXToken*, int32_t, int32_t, int32_t) {}

void CStructureFinder::EndPage(int32_t) {}

void CStructureFinder::Flush() {}
