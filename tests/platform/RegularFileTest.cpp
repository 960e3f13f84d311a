#include "platform/RegularFile.h"
#include "platform/ProfileFile.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Failure = platform::RegularFile::Failure;

constexpr const char* Ini = "[Programa]\r\nPorta=1001\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n";

struct HostileCase {
    Hostile kind;
    Failure failure;     // of ReadRegularFile with MaxProfileFileBytes
    const char* problem; // in the problem text after the path; "" when read
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileProfile : public ::testing::TestWithParam<HostileCase> {};

// Every hostile file ends at once, with the path and the reason, and nothing past the limit
// is taken into memory; a file that is merely malformed is read.
TEST_P(HostileProfile, EndsWithAClearOutcome) {
    const HostileCase& c = GetParam();
    TempFolder folder;
    MakeHostile(folder, "Configuracao.ini", c.kind, Ini);
    const std::string path = folder.file("Configuracao.ini");
    const platform::FileBytes read = WithinTimeLimit(
        [&] { return platform::ReadRegularFile(path, platform::MaxProfileFileBytes); });
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(read.bytes.has_value(), c.failure == Failure::None);
    if (c.failure == Failure::None) {
        EXPECT_EQ(read.problem, "");
    } else {
        EXPECT_EQ(read.problem.rfind(path + ": ", 0), 0u) << read.problem;
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    }

    // The profile reader reads such a file as empty and says why; it never saves over it.
    const ProfileFile ini = WithinTimeLimit([&] { return ProfileFile(path); });
    EXPECT_EQ(ini.problem(), read.problem);
    if (c.failure != Failure::None) {
        EXPECT_FALSE(ini.sectionExists("Programa"));
        EXPECT_FALSE(WriteProfileString(path, "Programa", "Linguagem", "9"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProfile,
    ::testing::Values(
        HostileCase{Hostile::Fifo, Failure::NotRegular, "is a FIFO, not a regular file"},
        HostileCase{Hostile::DevZero, Failure::NotRegular,
                    "is a character device, not a regular file"},
        HostileCase{Hostile::SymlinkLoop, Failure::System, "Too many levels of symbolic links"},
        HostileCase{Hostile::Folder, Failure::Folder, "is a folder, not a regular file"},
        HostileCase{Hostile::Sparse4GB, Failure::TooLarge, "larger than the limit of 4194304"},
        HostileCase{Hostile::Garbage, Failure::None, ""},
        HostileCase{Hostile::MegabyteLine, Failure::None, ""},
        HostileCase{Hostile::Truncated, Failure::None, ""}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

TEST(RegularFile, ReadsThroughALinkUpToTheLimitAndNamesAMissingFile) {
    TempFolder folder;
    folder.write("a.ini", "[A]\r\nk=v\r\n");
    std::filesystem::create_symlink(folder.file("a.ini"), folder.file("link.ini"));
    EXPECT_EQ(platform::ReadRegularFile(folder.file("link.ini"), 100).bytes, "[A]\r\nk=v\r\n");
    // The limit itself is allowed, one byte more is not.
    EXPECT_TRUE(platform::ReadRegularFile(folder.file("a.ini"), 10).bytes.has_value());
    const platform::FileBytes over = platform::ReadRegularFile(folder.file("a.ini"), 9);
    EXPECT_EQ(over.failure, Failure::TooLarge);
    EXPECT_EQ(over.problem, folder.file("a.ini") + ": larger than the limit of 9 bytes");

    const platform::FileBytes missing = platform::ReadRegularFile(folder.file("nada.ini"), 9);
    EXPECT_EQ(missing.failure, Failure::Missing);
    EXPECT_EQ(missing.problem, folder.file("nada.ini") + ": No such file or directory");
    // A missing settings file is no problem: it reads as empty, as always.
    EXPECT_EQ(ProfileFile(folder.file("nada.ini")).problem(), "");
}

TEST(RegularFile, OpenedDescriptorBlocksAgainAndIsClosedWithTheObject) {
    TempFolder folder;
    folder.write("t.txt", "1;A\r\n");
    int fd = -1;
    {
        const platform::RegularFile file(folder.file("t.txt"));
        ASSERT_TRUE(file.ok());
        fd = file.fd();
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(file.info().st_size, 5);
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closed";
}

// The kernel's own files pass for regular (often empty) ones, yet a read of /proc/kmsg
// waits for the kernel's next message: none is opened, neither by its path nor through a
// link, and the problem names the file system.
TEST(RegularFile, KernelFilesAreRefusedWithoutBeingRead) {
    TempFolder folder;
    std::filesystem::create_symlink("/proc/self/status", folder.file("status-link"));
    std::vector<std::string> paths{"/proc/kmsg", "/proc/self/status", folder.file("status-link")};
    if (std::filesystem::exists("/sys/kernel/uevent_seqnum")) {
        paths.emplace_back("/sys/kernel/uevent_seqnum");
    }
    for (const std::string& path : paths) {
        const platform::FileBytes read = WithinTimeLimit(
            [&] { return platform::ReadRegularFile(path, platform::MaxProfileFileBytes); },
            std::chrono::seconds(10));
        EXPECT_EQ(read.failure, Failure::KernelFile) << path;
        EXPECT_FALSE(read.bytes.has_value()) << path;
        EXPECT_EQ(read.problem.rfind(path + ": is a file of the kernel's ", 0), 0u) << read.problem;
    }
    EXPECT_NE(platform::ReadRegularFile("/proc/self/status", 1 << 20).problem.find("proc"),
              std::string::npos);
}

} // namespace
