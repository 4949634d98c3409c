/*
 * Checks crc32Of on the standard check string, and that empty input gives 0.
 */
#include "crc32.h"

#include <gtest/gtest.h>

#include <string>

TEST(Crc32, CheckValueAndEmptyInput)
{
    const std::string check = "123456789";
    EXPECT_EQ(zelkit::crc32Of(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(zelkit::crc32Of(nullptr, 0), 0u);
}
