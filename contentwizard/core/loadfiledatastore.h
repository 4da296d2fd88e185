// The load-file kinds and marker lists a host offers the content wizards.
// CLoadFileDataStore gives the built-in lists and the seven supported kinds
// (CaseCentral, Concordance, Custom, Lextranet, Summation, IPRO, Opticon);
// a host derives from it to add its users' own delimiters and kinds and to
// remember them. Marker lists are blank-separated display texts, each
// followed by one blank.
//
// Values and a stateless base class; one thread at a time.
#pragma once

#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <string>
#include <vector>

// One supported load-file kind as a store gives it.
class WIZARD_EXPORT CLSPDataStore {
public:
    // "", ",", "{none}", "{newline}", "All Files (*.*)|*.*", 0, "".
    CLSPDataStore();
    CLSPDataStore(const std::string& name, const std::string& fieldDelim, const std::string& textQual,
                  const std::string& rowDelim, const std::string& fileFilter, int32_t firstRowHasNames,
                  const std::string& columnMappings);
    CLSPDataStore(const CLSPDataStore& other);
    CLSPDataStore& operator=(const CLSPDataStore& other);
    ~CLSPDataStore();

    std::string m_name;
    // Marker display texts.
    std::string m_fieldDelim;
    std::string m_textQual;
    std::string m_rowDelim;
    // One description and pattern pair for the file dialog, joined by "|".
    std::string m_fileFilter;
    // Non-zero: the first row holds column titles.
    int32_t m_firstRowHasNames;
    // Mapping names in column order, comma-separated; a "%" in front marks
    // the column as starting documents when not empty, a "*" when it
    // changes.
    std::string m_columnMappings;
};

struct WIZARD_EXPORT CLoadFileConstants {
    static const char* const k_szDefaultFieldDelims;
    static const char* const k_szDefaultTextQuals;
    static const char* const k_szDefaultRowDelims;
    // Comma-separated field-mapping names, "[none]" first.
    static const char* const k_szFieldMappings;
};

class WIZARD_EXPORT CLoadFileDataStore {
public:
    CLoadFileDataStore() = default;
    CLoadFileDataStore(const CLoadFileDataStore&) = default;
    CLoadFileDataStore& operator=(const CLoadFileDataStore&) = default;
    virtual ~CLoadFileDataStore() = default;

    virtual std::string GetDefaultFieldDelims();
    // The user's own lists: empty here.
    virtual std::string GetCustomFieldDelims();
    virtual std::string GetDefaultTextQuals();
    virtual std::string GetCustomTextQuals();
    virtual std::string GetDefaultRowDelims();
    virtual std::string GetCustomRowDelims();
    virtual std::string GetFieldMappings();
    // Empties kinds, then appends the supported kinds in table order.
    virtual void GetLSPData(std::vector<CLSPDataStore>& kinds);
    // A delimiter the user used, to remember; result the custom list. This
    // class remembers nothing.
    virtual std::string AddCustomFieldDelim(const std::string& text);
    virtual std::string AddCustomTextQual(const std::string& text);
    virtual std::string AddCustomRowDelim(const std::string& text);
    // Stores kinds; nothing here.
    virtual void SaveLSPData(const std::vector<CLSPDataStore>& kinds);

    static const CLSPDataStore k_arrLSPDataStore[];
    static const int32_t k_arrLSPDataStoreSize;
};
