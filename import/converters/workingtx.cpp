#include "import/converters/workingtx.h"

#include "transcript/stream/auxdata.h"
#include "util/xerr.h"

bool CWorkingTranscript::Create(const std::string& target)
{
    Abandon();
    m_folder = std::make_unique<CTempFolder>();
    if (m_folder->GetPath().empty()) {
        XErrReport("XERR_DEVICETEMPLIMIT");
        m_folder.reset();
        return false;
    }
    m_target = target;
    m_lump = m_folder->GetPath() + "/pages.lump";
    m_open = m_writer.Create(m_lump);
    return m_open;
}

bool CWorkingTranscript::Finish()
{
    if (!m_open)
        return false;
    m_open = false;
    bool ok = m_writer.Finish();
    if (ok) {
        // The working file carries no password nor identity of its own:
        // the import's auxiliary data are written with the final file.
        CTXAuxData scratch;
        ok = WriteFinalFile(m_lump, m_target, false, 0, scratch, 0, std::string(), false);
    }
    m_folder.reset();
    return ok;
}

void CWorkingTranscript::Abandon()
{
    if (m_open)
        m_writer.Close();
    m_open = false;
    m_folder.reset();
}
