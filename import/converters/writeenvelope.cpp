// The converted transcript writer. The whole file is assembled beside the
// target and put in place only when every step succeeded, so a failed step
// never leaves a partial transcript where the host looks for one.
#include "import/converters/converters.h"

#include "platform/codepage/codepage.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txwriter.h"
#include "util/guid.h"
#include "util/xerr.h"

bool WriteEnvelope(const std::string& source, const std::string& output, uint16_t headerFlags, CTXAuxData& record,
                   bool newGuid)
{
    record.szPassword.Set(codepage::AnsiUpper(record.szPassword.c_str()));
    // The converters leave a whole working transcript (which the wizard's
    // previews open); a bare lump file is taken as well.
    bool whole = false;
    {
        CTXFile probe;
        whole = probe.Open(source, CTranscriptKey());
    }
    XErrClear();
    if (!whole)
        return WriteFinalFile(source, output, false, headerFlags, record, 0, std::string(), newGuid);
    if (newGuid)
        record.TxGuid = CreateGuid();
    return RewriteTranscriptFile(source, CTranscriptKey(), output, TXAuxPassword(record), false, false, headerFlags,
                                 record, 0, std::string());
}
