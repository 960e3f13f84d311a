/*
 * Checks which folder a program uses for its files and how folder paths are completed.
 * ChooseFolder is given its candidates as arguments, so system paths can be tried without
 * installing anything. UserDataFolder depends on the environment, which its test changes and then
 * restores. The last test separates working out a path from creating the folder, and the expected
 * paths end in a slash throughout.
 */
#include "platform/ProgramFolder.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The installed programs live in /usr/bin, which root could write: the folder rule must not
// scatter Telas/ and Language/ there, yet a copied folder (a developer's build, a
// technician's own copy) keeps its files beside its executable.
TEST(ProgramFolder, ExecutablesFolderWhereItIsTheProgramsOwnElseServiceElseUser) {
    TempFolder copy;
    TempFolder service;
    TempFolder user;
    const std::string none = copy.file("no-such-service/");
    struct Case {
        const char* name;
        std::string exe;
        std::string service;
        std::string expected;
    };
    for (const Case& c : {
             Case{"copied folder", copy.path(), service.path(), copy.path()},
             Case{"installed, service folder readable", "/usr/bin/", service.path(),
                  service.path()},
             Case{"installed under /usr/local", "/usr/local/bin/", service.path(), service.path()},
             Case{"/bin", "/bin/", service.path(), service.path()},
             Case{"installed, no service folder", "/usr/bin/", none, user.path()},
             Case{"installed, service folder a file", "/usr/bin/", copy.file("f"), user.path()},
             Case{"installed, no service", "/usr/bin/", "", user.path()},
             Case{"executable's folder gone", copy.file("gone/"), service.path(), service.path()},
         }) {
        // The case that names a file as its service folder needs it to exist before the call; a
        // missing path would only repeat the case of no service folder.
        copy.write("f", "");
        EXPECT_EQ(platform::ChooseFolder(c.exe, c.service, user.path()), c.expected) << c.name;
    }
    EXPECT_EQ(platform::ChooseFolder(
                  "/usr/bin/", service.path().substr(0, service.path().size() - 1), user.path()),
              service.path())
        << "a folder given without its final slash gets one";
}

TEST(ProgramFolder, UserDataFolderFollowsXdgDataHome) {
    TempFolder data;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path()));
    EXPECT_EQ(platform::UserDataFolder("brevindo"), data.path() + "brevindo/");
    qunsetenv("XDG_DATA_HOME");
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    EXPECT_EQ(platform::UserDataFolder("plinvard"), home + "/.local/share/plinvard/");
    // The variable was unset above, so a value found empty at the start is left unset.
    if (!old.isEmpty()) {
        qputenv("XDG_DATA_HOME", old);
    }
}

TEST(ProgramFolder, AbsoluteFolderCreatesNothingAndChosenFolderCreatesIt) {
    TempFolder parent;
    // The folder "a" does not exist, so "a/.." has to be resolved from the text of the path.
    const std::string dir = parent.file("a/../b/c");
    EXPECT_EQ(platform::AbsoluteFolder(dir), parent.file("b/c/"));
    // Looking at "b", the topmost new folder, also shows a creation that stopped halfway.
    EXPECT_FALSE(std::filesystem::exists(parent.file("b")));
    EXPECT_EQ(platform::ChosenFolder(dir), parent.file("b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(parent.file("b/c")));
    parent.write("file", "");
    EXPECT_THROW(platform::ChosenFolder(parent.file("file")), std::filesystem::filesystem_error);
}

} // namespace
