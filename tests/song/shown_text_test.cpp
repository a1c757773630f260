#include <gtest/gtest.h>

#include "song/shown_text.h"

namespace {

// The C1 cases split their literals so that \x9b does not take in the digit 2 that follows it.
struct Case {
    const char* what;
    std::string raw;
    std::string onTerminal;
    std::string inJson;
};

// Each names what a terminal or a JSON reader would otherwise get wrong.
const Case kCases[] = {
    {"plain text", "verse 2", "verse 2", "\"verse 2\""},
    {"a title-setting escape", "a\x1b]0;t\x07", "a\\x1b]0;t\\x07", "\"a\\u001b]0;t\\u0007\""},
    {"DEL", "a\x7f", "a\\x7f", "\"a\\u007f\""},
    {"a C1 control as one byte", "a\x9b" "2J", "a\\x9b2J", "\"a\\ufffd2J\""},
    {"a C1 control in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J", "\"a\\u009b2J\""},
    {"letters beyond ASCII", "caf\xc3\xa9 \xe2\x99\xab", "caf\xc3\xa9 \xe2\x99\xab", "\"caf\xc3\xa9 \xe2\x99\xab\""},
    {"a byte never in UTF-8", "x\xff", "x\\xff", "\"x\\ufffd\""},
    {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\"\\ufffd\\ufffd\""},
    {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    {"a sequence cut short", "ab\xe2\x99", "ab\\xe2\\x99", "\"ab\\ufffd\\ufffd\""},
    {"quotes and backslashes", "say \"hi\" \\", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
};

TEST(ShownText, NothingReachesATerminalOrJsonAsACommandOrInvalidUtf8) {
    for (const Case& c : kCases) {
        EXPECT_EQ(terminalText(c.raw), c.onTerminal) << c.what;
        EXPECT_EQ(jsonString(c.raw), c.inJson) << c.what;
    }
}

}  // namespace
