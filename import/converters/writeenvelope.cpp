// The converted transcript writer. The whole file is assembled beside the
// target and put in place only when every step succeeded, so a failed step
// never leaves a partial transcript where the host looks for one.
#include "import/converters/converters.h"

#include "platform/codepage/codepage.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txwriter.h"

bool WriteEnvelope(const std::string& source, const std::string& output, uint16_t headerFlags, CTXAuxData& record,
                   bool newGuid)
{
    record.szPassword.Set(codepage::AnsiUpper(record.szPassword.c_str()));
    return WriteFinalFile(source, output, false, headerFlags, record, 0, std::string(), newGuid);
}
