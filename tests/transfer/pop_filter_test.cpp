/*
 * Checks pop::accepts against raw message sources, each paired with the expected verdict. One
 * parameterized test body runs once per FilterCase. Going by the cases, a pkcs7-mime or
 * x-pkcs7-mime type in any letter case, in the header or the body, is refused. It is accepted when
 * x-zelvaron appears, in either letter case, or when the message is only signed.
 */
#include "transfer/pop.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase
{
    const char *name;
    const char *source;
    // The result pop::accepts must return for source.
    bool accepted;
};

class PopFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(PopFilter, LeavesEncryptedSmimeWithoutTheMarkerOnTheServer)
{
    EXPECT_EQ(pop::accepts(GetParam().source), GetParam().accepted);
}

// The lambda names each instance after FilterCase::name, so every name must be unique and a valid
// test-name identifier.
INSTANTIATE_TEST_SUITE_P(
    Sources, PopFilter,
    ::testing::Values(
        FilterCase{"Clear", "Subject: a\r\n\r\ntext\r\n", true},
        FilterCase{"Enveloped", "Content-Type: application/pkcs7-mime; smime-type=enveloped-data\r\n\r\nMIA=\r\n", false},
        FilterCase{"OldEnveloped", "Content-Type: application/x-pkcs7-mime\r\n\r\nMIA=\r\n", false},
        FilterCase{"OtherCase", "content-type: Application/PKCS7-MIME\r\n\r\nMIA=\r\n", false},
        // The test reads the whole text: a type named in the body counts as much as one in the header.
        FilterCase{"TypeInBody", "Subject: a\r\n\r\nContent-Type: application/pkcs7-mime\r\n", false},
        FilterCase{"MarkerInHeader", "X-Zelvaron: 1\r\nContent-Type: application/pkcs7-mime\r\n\r\nMIA=\r\n", true},
        FilterCase{"MarkerInBody", "Content-Type: application/x-pkcs7-mime\r\n\r\nx-zelvaron\r\n", true},
        FilterCase{"Signed", "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"\r\n\r\n"
                             "--b\r\nContent-Type: application/pkcs7-signature\r\n\r\nMIA=\r\n--b--\r\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
