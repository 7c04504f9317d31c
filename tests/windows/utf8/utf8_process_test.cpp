// The set file in a program that runs with UTF-8 as its process code page (the
// manifest beside this file, as the program's own): a path an earlier version
// wrote in the legacy ANSI code page names the same folder, and is written
// back in UTF-8.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/profile_text.h"
#include "sets/backup_set.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

const std::string kId = "C0000000-0000-0000-0000-0000000000CE";

TEST(Utf8Process, ASetFileInTheLegacyCodePageNamesItsFolders)
{
    ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8)) << "the manifest was not taken";
    if (platform::legacyAnsiCodePage() != 1252)
        GTEST_SKIP() << "the system's legacy code page is not 1252";
    test::TempDir dir;
    // "Données", made by its UTF-16 name, as any program would.
    const std::wstring wideDir(dir.path().begin(), dir.path().end()); // the temporary path is ASCII
    ASSERT_TRUE(::CreateDirectoryW((wideDir + L"\\Donn\u00e9es").c_str(), nullptr));
    const std::string utf8 = dir
                             / "Donn\xc3\xa9"
                               "es";
    const std::string legacy = dir
                               / "Donn\xe9"
                                 "es";
    test::writeFile(dir / "arvento.ini", test::setSection(kId, test::SetKeys("Docs", legacy, legacy)));
    {
        ProfileFile file(dir / "arvento.ini");
        BackupSet set = ReadSet(file, kId);
        EXPECT_EQ(set.source, utf8);
        EXPECT_EQ(set.destination, utf8);
        EXPECT_TRUE(platform::directoryExists(set.source));
        set.name = "Docs again";
        WriteSetKeys(file, set);
        file.flush();
    }
    const std::string written = test::readFile(dir / "arvento.ini");
    EXPECT_NE(written.find("source=" + utf8 + "\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find(legacy), std::string::npos) << written;
}

} // namespace
} // namespace arvento
