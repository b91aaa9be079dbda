/*
 * Checks that two paths compare equal through their identity exactly when they lead to one file,
 * also when that file does not exist yet. A temporary folder with subfolders, symbolic links and a
 * hard link becomes the current folder, and each pair is compared relative to it and then with the
 * second path absolute.
 */
#include "FileIdentity.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TandrelTool::IdentifyFile;

// Two paths are one file whatever the current folder, existing or not.
TEST(FileIdentityTest, TwoSpellingsOfOneFileAreOneFile)
{
    TestSupport::TempFolder folder;
    fs::create_directory(folder.Path("real"));
    fs::create_directory(folder.Path("sub"));
    // MinGW's library makes no symbolic links: the cases of links then stay out.
    std::error_code noLink;
    // The target is relative to the link's own folder. With an error code passed, a failure is
    // recorded in noLink instead of thrown.
    fs::create_directory_symlink("real", folder.Path("linked"), noLink);
    TestSupport::WriteFileBytes(folder.Path("a.xml"), "a");
    TestSupport::WriteFileBytes(folder.Path("b.xml"), "b");
    // One file under two unrelated names: comparing the path texts, however normalised, could not
    // tell that they match.
    fs::create_hard_link(folder.Path("a.xml"), folder.Path("hard.xml"));
    fs::create_symlink("missing-target.xml", folder.Path("dangling.xml"), noLink);
    const fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    const struct {
        const char* First;
        const char* Second;
        bool Same;
    } cases[] = {
        {"new.xml", "./new.xml", true},
        {"new.xml", "sub/../new.xml", true},
        {"new.xml", "sub/./../new.xml", true},
        {"linked/new.xml", "real/new.xml", true},
        {"dangling.xml", "missing-target.xml", true},
        {"a.xml", "./a.xml", true},
        {"a.xml", "hard.xml", true},
        {"a.xml", "b.xml", false},
        {"new.xml", "sub/new.xml", false},
        {"a.xml", "a.xml.new", false},
    };
    for (const auto& c : cases) {
        if (noLink && (std::string(c.First).find("linked") == 0 || std::string(c.First).find("dangling") == 0)) {
            continue;
        }
        SCOPED_TRACE(std::string(c.First) + " / " + c.Second);
        EXPECT_EQ(c.Same, IdentifyFile(c.First) == IdentifyFile(c.Second));
        const std::string absolute = (folder.Path() / c.Second).string();
        EXPECT_EQ(c.Same, IdentifyFile(c.First) == IdentifyFile(absolute));
    }
    // Leaves the temporary folder before its object is destroyed and gives later tests of the
    // process their folder back.
    fs::current_path(before);
}

} // namespace
