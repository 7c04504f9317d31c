// Set-file values in the code page of the program that wrote them: UTF-8, or
// on Windows the system's legacy ANSI code page of earlier versions.
#include <gtest/gtest.h>

#include <string>

#include "platform/profile_text.h"
#include "sets/backup_set.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

TEST(ProfileText, ValidUtf8)
{
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"C:\\Docs", true},
        {"C:\\Donn\xc3\xa9"
         "es",
         true}, // é
        {"\xe2\x82\xac", true}, // €
        {"\xf0\x9f\x98\x80", true}, // U+1F600
        {"C:\\Donn\xe9"
         "es",
         false}, // é in cp1252
        {"\xc3", false}, // cut short
        {"\xc0\xaf", false}, // overlong "/"
        {"\xe0\x80\xaf", false}, // overlong "/"
        {"\xed\xa0\x80", false}, // a surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false}, // a lone continuation byte
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(platform::isValidUtf8(text), valid) << text;
}

#ifdef _WIN32
TEST(ProfileText, ALegacyValueIsReadInTheLegacyCodePageWhenTheProcessRunsInUtf8)
{
    struct Case {
        std::string value;
        unsigned process;
        unsigned legacy;
        std::string read;
    };
    const Case cases[] = {
        // An earlier version's path, in cp1252, read by the UTF-8 program.
        {"C:\\Donn\xe9"
         "es",
         65001, 1252,
         "C:\\Donn\xc3\xa9"
         "es"},
        {"C:\\\x80 \xe0 la carte", 65001, 1252, "C:\\\xe2\x82\xac \xc3\xa0 la carte"},
        // cp1251 (Cyrillic) on a system set up for it.
        {"C:\\\xc4\xee\xea", 65001, 1251, "C:\\\xd0\x94\xd0\xbe\xd0\xba"},
        // Already UTF-8 (what the program writes): left as it is.
        {"C:\\Donn\xc3\xa9"
         "es",
         65001, 1252,
         "C:\\Donn\xc3\xa9"
         "es"},
        {"C:\\Docs", 65001, 1252, "C:\\Docs"},
        // A program without UTF-8 as its code page takes the bytes as they are.
        {"C:\\Donn\xe9"
         "es",
         1252, 1252,
         "C:\\Donn\xe9"
         "es"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::textForCodePage(c.value, c.process, c.legacy), c.read) << c.value;
    EXPECT_NE(platform::legacyAnsiCodePage(), 65001u);
}
#else
TEST(ProfileText, PathsAreBytesOnPosix)
{
    // No code page here: a set-file value is read byte for byte.
    test::TempDir dir;
    const std::string id = "C0000000-0000-0000-0000-0000000000CD";
    const std::string source = "/data/Donn\xe9"
                               "es";
    test::writeFile(dir / "arvento.ini", test::setSection(id, test::SetKeys("Docs", source, "/backup")));
    ProfileFile file(dir / "arvento.ini");
    EXPECT_EQ(ReadSet(file, id).source, source);
}
#endif

} // namespace
} // namespace arvento
