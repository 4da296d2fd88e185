#include "import/converters/ui/textconversionui.h"

#include "import/converters/ui/importquery.h"
#include "util/xerr.h"

#include <QApplication>

bool CTextConversionUI::BeginProgress(void*, const std::string&, int32_t, int32_t)
{
    return true;
}

bool CTextConversionUI::UpdateProgress(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    QCoreApplication::processEvents();
    return true;
}

void CTextConversionUI::EndProgress(int32_t, int32_t) {}

bool CTextConversionUI::Query(void*, int32_t lastPage, const std::string& message, int32_t flags, int32_t& answer)
{
    // The wizard pointer is the converter's opaque handle: the query goes
    // over whatever window is active.
    return AskImportQuery(QApplication::activeWindow(), lastPage, message, flags, answer);
}

void CTextConversionUI::ShowError()
{
    XErrShowMessage();
}

void InstallTextConversionUI()
{
    static CTextConversionUI ui;
    SetTextConversionUI(&ui);
}
