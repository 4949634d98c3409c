/*
 * Tests LowDeISOChaine, which decodes encoded words inside header text into result and returns a
 * code. In these cases, ISO-8859-1 words go with code 1, UTF-8 words with 2, and text with no
 * decoded word with 0. Bytes are left in their charset rather than converted. An unknown charset's
 * word is still decoded but does not change the code, as LastKnownCharsetWins shows.
 */
#include "mimeHeaderWords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WordCase {
    std::string name;
    std::string input;
    std::string expected;
    int code;
};

class HeaderWords : public ::testing::TestWithParam<WordCase> { };

TEST_P(HeaderWords, Decodes)
{
    // Preset text shows that result is replaced, not appended to, even when the input holds no
    // encoded word.
    std::string result = "left over";
    EXPECT_EQ(zelkit::LowDeISOChaine(GetParam().input, result), GetParam().code);
    EXPECT_EQ(result, GetParam().expected);
}

// In NulEndsTheWord, "=00" decodes to a NUL that cuts off the rest of that word, yet the text
// after "?=" still follows.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderWords,
    ::testing::Values(WordCase { "PlainText", "Rendez-vous du 12 mars", "Rendez-vous du 12 mars", 0 },
        WordCase { "QLatin1", "=?ISO-8859-1?Q?caf=E9?=", "caf\xE9", 1 },
        WordCase { "QLowerHexAndUnderscore", "=?iso-8859-1?q?Caf=e9_cr=E8me?=", "Caf\xE9 cr\xE8me", 1 },
        WordCase { "BUtf8StaysUtf8", "=?utf-8?B?Q2Fmw6k=?=", "Caf\xC3\xA9", 2 },
        WordCase { "LowerCaseB", "=?utf-8?b?Q2Fmw6k=?=", "Caf\xC3\xA9", 2 },
        WordCase { "TextAroundWords", "Fwd: =?ISO-8859-1?Q?R=E9sultat?= IRM", "Fwd: R\xE9sultat IRM", 1 },
        // Blanks and folding between adjacent words are not part of the text.
        WordCase { "AdjacentWordsJoin",
            "=?utf-8?Q?compte_rendu_?=\r\n =?utf-8?Q?d=C3=A9taill=C3=A9?=", "compte rendu d\xC3\xA9taill\xC3\xA9", 2 },
        WordCase { "LastKnownCharsetWins", "=?utf-8?Q?a?= et =?iso-8859-1?Q?b?= =?koi8-r?Q?c?=", "a et bc", 1 },
        WordCase { "NotAWordIsText", "2+2 =?4 ou =?iso-8859-1?Q?cinq?=", "2+2 =?4 ou cinq", 1 },
        WordCase { "UnclosedWordIsText", "=?utf-8?Q?sans fin", "=?utf-8?Q?sans fin", 0 },
        WordCase { "NulEndsTheWord", "=?utf-8?Q?a=00b?=c", "ac", 2 },
        WordCase { "WordFarIntoALongText",
            std::string(300, 'x') + "=?iso-8859-1?Q?=E9?=", std::string(300, 'x') + "\xE9", 1 }),
    [](const auto &info) { return info.param.name; });

} // namespace
