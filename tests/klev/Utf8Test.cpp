#include <string>

#include <gtest/gtest.h>

#include "klev/Utf8.h"

TEST (Utf8, strictCheckOfOutsideText)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xc3\xa9t\xc3\xa9", true},         // é
        {"\xe2\x82\xac", true},              // €
        {"\xf0\x9f\x98\x80", true},          // an emoji, four bytes
        {std::string ("ok\0\xff", 4), true}, // a JUCE string ends at the zero byte
        {"\xc3", false},                     // cut short
        {"ab\xe2\x82", false},
        {"\xec\xec\xec", false}, // leads where continuations belong
        {"\xc0\x80", false},     // overlong
        {"\xe0\x80\x80", false},
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},             // a lone continuation
        {"\xff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (klev::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid)
            << testing::PrintToString (c.bytes);
}
