#include "foundation/lexception.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace QVFC;

TEST(LSLPException, TextNamesTheCode)
{
    struct Row {
        int32_t code;
        const char* detail;
        const char* text;
    } rows[] = {
        {-19, nullptr, "LSLPException: SLP_NETWORK_TIMED_OUT"},
        {-2, "Error in Service URL CB", "LSLPException: Error in Service URL CBSLP_PARSE_ERROR"},
        {-5, nullptr, "LSLPException: (unknown error)"},
        {1, nullptr, "LSLPException: SLP_LAST_CALL"},
        {-26, nullptr, "LSLPException: SLP_TYPE_ERROR"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const LSLPException e = r.detail ? LSLPException(r.code, r.detail) : LSLPException(r.code);
        EXPECT_EQ(e.GetText(), r.text);
        EXPECT_EQ(e.GetCode(), r.code);
    }
}

TEST(LSystemException, TakesTheLastError)
{
    errno = ENOENT;
    const LSystemException e;
    EXPECT_EQ(e.GetCode(), ENOENT);
    EXPECT_EQ(e.GetText(), std::strerror(ENOENT));

    errno = EACCES;
    const LWin32Exception w("Opening");
    EXPECT_EQ(w.GetCode(), EACCES);
    EXPECT_EQ(w.GetText(), std::string("Opening: ") + std::strerror(EACCES));
}

TEST(LException, CaughtThroughTheBase)
{
    try {
        throw LFileException("Unable to open 'x' for reading!");
    } catch (const LException& e) {
        EXPECT_EQ(e.GetText(), "Unable to open 'x' for reading!");
    }
    EXPECT_EQ(LException().GetText(), "");
}
