// The case-edition wizard's source hooks: each is its step of txsources.h.
#include "import/importwizard/qvtxwiz.h"
#include "import/importwizard/txsources.h"

// Forwards the wizard's virtual source steps to free functions in txsources, passing the wizard
// itself as the first argument so that they work on its state. Results go back to the caller
// unchanged, and nothing is checked or caught on the way. OutputTranscript alone goes on to the
// base class afterwards.
bool CQVTxImportWiz::PrepareTrnTranscript(STXImportSource& source)
{
    return txsources::PrepareTrnTranscript(*this, source);
}

bool CQVTxImportWiz::ImportExchangeFile(std::string& path, CTxImportDataList& sources)
{
    // The qualifier is needed: the bare name would find this member, which takes no wizard
    // argument.
    return txsources::ImportExchangeFile(*this, path, sources);
}

bool CQVTxImportWiz::OpenBundlePackage(std::string& path, CTxImportDataList& sources)
{
    // The path is a non-const reference, so the caller must expect it to be changed.
    return txsources::OpenBundlePackage(*this, path, sources);
}

bool CQVTxImportWiz::PreParseText(const std::string& path)
{
    return txsources::PreParseText(*this, path);
}

bool CQVTxImportWiz::ImportTranscriptFile(STXImportSource& source, bool& notify)
{
    return txsources::ImportTranscriptFile(*this, source, notify);
}

bool CQVTxImportWiz::ConvertPtf(STXImportSource& source)
{
    return txsources::ConvertPtf(*this, source);
}

bool CQVTxImportWiz::ConvertBinderXml(STXImportSource& source)
{
    return txsources::ConvertBinderXml(*this, source);
}

bool CQVTxImportWiz::ConvertTrn(STXImportSource& source)
{
    return txsources::ConvertTrn(*this, source);
}

bool CQVTxImportWiz::ConvertTranscriptXml(STXImportSource& source)
{
    return txsources::ConvertTranscriptXml(*this, source);
}

std::string CQVTxImportWiz::WriteQefVideoInfo(STXImportSource& source)
{
    return txsources::WriteQefVideoInfo(*this, source);
}

bool CQVTxImportWiz::ConvertText(STXImportSource& source, bool keepAux)
{
    return txsources::ConvertText(*this, source, keepAux);
}

bool CQVTxImportWiz::OutputTranscript(STXImportSource& source)
{
    // Runs before the base step; no result is looked at here, so only an exception would keep the
    // base from running.
    txsources::PrepareExchangeOutput(*this, source);
    // Named with its class to bypass virtual dispatch; a plain call would re-enter this override
    // without end.
    return CTXImportWizard::OutputTranscript(source);
}
