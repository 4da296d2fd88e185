// CTXImportWizard::Repaginate, the repaginate page's step: beside the page,
// as only it uses it.
#include "import/importwizard/txwizard.h"

#include "import/importwizard/txtextpages_p.h"

#include "util/xerr.h"
#include "util/xfilesys.h"

#include <QApplication>

bool CTXImportWizard::Repaginate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    // Each run replaces the repaginated transcript of the run before.
    txtextpages::DeleteWorkingTranscript(*this, m_strRepaginatedPath);

    XFileSys fs;
    std::string path;
    if (!fs.MakeTempFileName("~txr", path)) {
        XErrShowMessage();
        return false;
    }
    m_strRepaginatedPath = path;
    RecordWrittenFile(path);

    m_repaginate.nNewYorkVariant = m_nNewYorkHeader;
    if (!GetConverterFactory().RepaginateTranscript(m_strConvertedPath, m_strRepaginatedPath, m_repaginate,
                                                    m_repaginateResult)) {
        // What a failed run left is no transcript: it goes, so the second
        // confirmation page can never show it nor the output take it.
        txtextpages::DeleteWorkingTranscript(*this, m_strRepaginatedPath);
        XErrShowMessage();
        return false;
    }
    return true;
}
