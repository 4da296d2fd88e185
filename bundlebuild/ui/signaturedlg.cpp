#include "bundlebuild/ui/signaturedlg.h"

#include "bundlebuild/buildservices.h"

CPubSignatureDlg::CPubSignatureDlg(const CContentId& id, int32_t, int32_t position, QWidget*, int32_t, int32_t,
                                   int32_t)
    : m_id(id), m_position(position)
{
}

int CPubSignatureDlg::DoModal()
{
    RaiseNotInThisBuild("The electronic signature dialog", "CPubSignatureDlg::DoModal");
}

CSignatureDlg::CSignatureDlg(const std::string& contentIdOrPath, int32_t, int32_t index, QWidget*, int32_t,
                             int32_t, int32_t)
    : m_source(contentIdOrPath), m_index(index)
{
}

int CSignatureDlg::DoModal()
{
    RaiseNotInThisBuild("The electronic signature dialog", "CSignatureDlg::DoModal");
}
