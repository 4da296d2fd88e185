// A local case made by the case creator from the template, its rows put in
// with the sqlite3 client (an outside writer), then opened; the replies the
// writers give are checked with xmllint (well-formedness and XPath reads).
#pragma once

#include "binderdb/keyfactxmlstream.h"
#include "binderdb/localbinderdb.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace reptest {

class ReportCaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL on the case file with sqlite3 (before or after Open);
    // the rows it prints, "|"-separated, one a line.
    std::string Sqlite(const std::string& sql);
    // Opens the case (after the fixture rows are in).
    void Open();

    CLocalBinderDB& Db() { return *m_db; }

    qvtest::TempDir m_dir{"qvreports-"};
    std::string m_project;
    std::string m_mdf;
    std::unique_ptr<CLocalBinderDB> m_db;
};

// A fresh memory stream for a writer.
inline std::shared_ptr<CMemoryByteStream> NewStream() { return std::make_shared<CMemoryByteStream>(); }

// Whether xmllint takes the text as a well-formed document.
bool WellFormed(const std::string& xml);
// xmllint's answer to an XPath expression over the text (nullopt when it
// fails, as for a node set that is empty).
std::optional<std::string> XPath(const std::string& xml, const std::string& expression);

}  // namespace reptest
