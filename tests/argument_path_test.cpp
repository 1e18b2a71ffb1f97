// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "argument_path.h"

namespace {

TEST(ArgumentPath, IsUtf8TellsWellFormedTextFromTheRest)
{
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii.raw", true},
        {"entr\xC3\xA9"
         "e",
         true},                             // é
        {"\xCE\xA9", true},                 // Ω
        {"\xE6\x97\xA5\xE6\x9C\xAC", true}, // 日本
        {"\xF0\x9F\x8E\xB5", true},         // U+1F3B5
        {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF, the last
        {"\xED\x9F\xBF", true},             // U+D7FF, before the surrogates
        {"entr\xE9"
         "e",
         false},                     // é in Windows-1252
        {"\x80", false},             // a lone continuation byte
        {"\xC3", false},             // cut short
        {"\xE6\x97", false},         // cut short
        {"\xC3(", false},            // not followed by a continuation
        {"\xC0\xAF", false},         // overlong '/'
        {"\xC1\xBF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong '/'
        {"\xF0\x80\x80\xAF", false}, // overlong '/'
        {"\xED\xA0\x80", false},     // U+D800, a surrogate
        {"\xED\xBF\xBF", false},     // U+DFFF, a surrogate
        {"\xF4\x90\x80\x80", false}, // U+110000, past the last
        {"\xF5\x80\x80\x80", false}, // no such lead byte
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

TEST(ArgumentPath, NamesTheFileTheBytesName)
{
    // UTF-8 and the legacy-code-page spelling both come back as the bytes given.
    for (const std::string& name : {std::string("dir/entr\xC3\xA9"
                                                "e \xE6\x97\xA5.raw"),
                                    std::string("entr\xE9"
                                                "e.raw")}) {
#if defined(_WIN32)
        if (!is_utf8(name)) {
            continue; // read in the C library's narrow encoding, not as UTF-8
        }
        const std::u8string utf8 = argument_path(name.c_str()).u8string();
        EXPECT_EQ(std::string(utf8.begin(), utf8.end()), name);
#else
        EXPECT_EQ(argument_path(name.c_str()).native(), name);
#endif
    }
}

} // namespace
