/*
 * Holds the built-in marker lists, field-mapping names and load-file kinds, and gives them out
 * through virtual methods a host can override. Each getter builds a fresh copy, so a caller may
 * change what it receives without touching the tables. CLoadFileMgr reads them once in its Init,
 * where the texts are split and turned into markers.
 */
#include "contentwizard/core/loadfiledatastore.h"

CLSPDataStore::CLSPDataStore()
    : m_fieldDelim(","), m_textQual("{none}"), m_rowDelim("{newline}"), m_fileFilter("All Files (*.*)|*.*"),
      m_firstRowHasNames(0)
{
}

// Keeps the marker texts as written, without checking or converting them; they become bytes when
// CLoadFileMgr::InitSupportedLSP passes them to SetDisplayText.
CLSPDataStore::CLSPDataStore(const std::string& name, const std::string& fieldDelim, const std::string& textQual,
                             const std::string& rowDelim, const std::string& fileFilter, int32_t firstRowHasNames,
                             const std::string& columnMappings)
    : m_name(name), m_fieldDelim(fieldDelim), m_textQual(textQual), m_rowDelim(rowDelim), m_fileFilter(fileFilter),
      m_firstRowHasNames(firstRowHasNames), m_columnMappings(columnMappings)
{
}

CLSPDataStore::CLSPDataStore(const CLSPDataStore& other) = default;
CLSPDataStore& CLSPDataStore::operator=(const CLSPDataStore& other) = default;
CLSPDataStore::~CLSPDataStore() = default;

// Blanks separate the entries, so a blank or tab as delimiter has to be written by name. This list
// yields five markers.
const char* const CLoadFileConstants::k_szDefaultFieldDelims = ", ; | {space} {tab} ";
const char* const CLoadFileConstants::k_szDefaultTextQuals = "\" ' {none} ";
const char* const CLoadFileConstants::k_szDefaultRowDelims = "{newline} ";
// Split at commas, not blanks, because names such as "File Path and Name" contain blanks.
const char* const CLoadFileConstants::k_szFieldMappings =
    "[none],Bates Number,Bates Start,Bates End,Title,Type,Author,Recipient,Date,File Path and Name,File Path,"
    "File Name";

// Each filter's description starts with its kind's name and a blank, so
// the file page can tell the kind from the filter picked; "All Files"
// names no kind and so selects "Custom".
const CLSPDataStore CLoadFileDataStore::k_arrLSPDataStore[] = {
    {"CaseCentral", "^", "{none}", "{newline}", "CaseCentral ASCII Load File(*.txt)|*.txt", 0, ""},
    {"Concordance", "[20]", "[254]", "{newline}", "Concordance ASCII Load File(*.dat)|*.dat", 0, ""},
    {"Custom", "{space}", "\"", "{newline}", "All Files (*.*)|*.*", 0, ""},
    {"Lextranet", "|", "^", "{newline}", "Lextranet ASCII Load File(*.txt)|*.txt", 0, ""},
    {"Summation", ",", "\"", "{newline}", "Summation ASCII Load File(*.txt)|*.txt", 0, ""},
    {"IPRO", ",", "{none}", "{newline}", "IPRO ASCII Load File(*.lfp)|*.lfp", 0,
     "[none],[none],%[none],[none],File Path and Name"},
    {"Opticon", ",", "{none}", "{newline}", "Opticon ASCII Load File(*.opt)|*.opt", 0,
     "[none],[none],File Path and Name,%[none]"},
};
// Has to follow the table: the header declares the array without a bound, so sizeof works only
// once the definition is seen.
const int32_t CLoadFileDataStore::k_arrLSPDataStoreSize =
    int32_t(sizeof k_arrLSPDataStore / sizeof k_arrLSPDataStore[0]);

std::string CLoadFileDataStore::GetDefaultFieldDelims()
{
    return CLoadFileConstants::k_szDefaultFieldDelims;
}

std::string CLoadFileDataStore::GetCustomFieldDelims()
{
    return {};
}

std::string CLoadFileDataStore::GetDefaultTextQuals()
{
    return CLoadFileConstants::k_szDefaultTextQuals;
}

std::string CLoadFileDataStore::GetCustomTextQuals()
{
    return {};
}

std::string CLoadFileDataStore::GetDefaultRowDelims()
{
    return CLoadFileConstants::k_szDefaultRowDelims;
}

std::string CLoadFileDataStore::GetCustomRowDelims()
{
    return {};
}

std::string CLoadFileDataStore::GetFieldMappings()
{
    return CLoadFileConstants::k_szFieldMappings;
}

void CLoadFileDataStore::GetLSPData(std::vector<CLSPDataStore>& kinds)
{
    // assign replaces whatever the caller's vector held.
    kinds.assign(k_arrLSPDataStore, k_arrLSPDataStore + k_arrLSPDataStoreSize);
}

// The text is ignored. The result comes from the virtual getter, so a class that overrides only
// GetCustomFieldDelims gets its own list back here.
std::string CLoadFileDataStore::AddCustomFieldDelim(const std::string&)
{
    return GetCustomFieldDelims();
}

std::string CLoadFileDataStore::AddCustomTextQual(const std::string&)
{
    return GetCustomTextQuals();
}

std::string CLoadFileDataStore::AddCustomRowDelim(const std::string&)
{
    return GetCustomRowDelims();
}

// The kinds are dropped, so this class's GetLSPData still gives the built-in table afterwards.
void CLoadFileDataStore::SaveLSPData(const std::vector<CLSPDataStore>&) {}
