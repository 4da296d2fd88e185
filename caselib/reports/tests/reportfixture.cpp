/*
 * Creates a new case from the template in a temporary folder, runs SQL on its database file with
 * the sqlite3 client and opens it through the local database class. SetUp leaves the case
 * unopened, so a test can put its rows in before it calls Open. Two free functions check and query
 * XML through xmllint.
 */
#include "caselib/reports/tests/reportfixture.h"

#include "binderdb/casecreation.h"
#include "binderdb/tests/projectfilefixture.h"

namespace reptest {

void ReportCaseTest::SetUp() {
    CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<qvtest::FakeProjectFile>(); });
    m_project = m_dir.Path() + "/Smith.xyz";
    m_mdf = m_dir.Path() + "/Smith.mdf";
    std::string error;
    ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                     nullptr, error))
        << error;
}

void ReportCaseTest::TearDown() {
    // Null when the test never called Open, or when SetUp failed, since gtest runs TearDown even
    // then.
    if (m_db) {
        EXPECT_TRUE(m_db->Close());
    }
    m_db.reset();
    CBinderCaseCreator::SetProjectFileFactory({});
}

std::string ReportCaseTest::Sqlite(const std::string& sql) {
    const std::string input = sql;
    // With -bail the client stops at the first failing statement instead of running the rest.
    auto out = qvtest::RunToolText({"sqlite3", "-bail", m_mdf}, qvtest::Bytes(input.begin(), input.end()),
                                   qvtest::ToolStderr::Inherit);
    EXPECT_TRUE(out.has_value()) << sql;
    return out.value_or("");
}

void ReportCaseTest::Open() {
    m_db = std::make_unique<CLocalBinderDB>(CBinderDBConstruct{m_project, true});
    ASSERT_TRUE(m_db->Connect("", "", m_mdf, kLocalCaseServer, true, m_project));
}

bool WellFormed(const std::string& xml) {
    return qvtest::RunToolText({"xmllint", "--noout", "--nonet", "-"}, qvtest::Bytes(xml.begin(), xml.end()))
        .has_value();
}

std::optional<std::string> XPath(const std::string& xml, const std::string& expression) {
    auto out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", expression, "-"},
                                   qvtest::Bytes(xml.begin(), xml.end()));
    // xmllint ends its answer with a line feed of its own.
    if (out && !out->empty() && out->back() == '\n')
        out->pop_back();
    return out;
}

}  // namespace reptest
