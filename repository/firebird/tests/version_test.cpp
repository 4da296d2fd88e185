#include "repository/firebird/version.h"

#include <gtest/gtest.h>

TEST(QvdbVersion, IsNine)
{
    EXPECT_FLOAT_EQ(Version(), 9.0f);
}
