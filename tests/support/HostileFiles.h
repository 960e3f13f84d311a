#pragma once

#include "support/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Runs work on a thread of its own and gives its result. A work that has not ended after
// limit (a read that waits for a FIFO's writer, a scan of an endless device) cannot be
// stopped: the test program says so and ends, so that the hang fails the run instead of
// holding it. The limit is generous; it only tells a hang from a slow machine.
template <typename Work>
auto WithinTimeLimit(Work work, std::chrono::seconds limit = std::chrono::seconds(120)) {
    auto result = std::async(std::launch::async, std::move(work));
    if (result.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s.%s still running after %lld s: a hang\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(),
                     ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                     static_cast<long long>(limit.count()));
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return result.get();
}

// The kinds of file that a loader must refuse or survive, made at a path in a folder.
enum class Hostile {
    Fifo,         // a FIFO without a writer
    DevZero,      // a symbolic link to /dev/zero: a device that never ends
    SymlinkLoop,  // a symbolic link to itself
    Folder,       // a folder: unreadable as a file, also for root (chmod 000 is not)
    Sparse4GB,    // 4 GB of nothing but zeros after the given bytes (takes no disk)
    Garbage,      // every byte value, without line structure
    MegabyteLine, // a line of a megabyte and more after the given bytes
    Truncated,    // the given bytes cut in the middle of their last line
};

inline const char* HostileName(Hostile kind) {
    switch (kind) {
    case Hostile::Fifo:
        return "Fifo";
    case Hostile::DevZero:
        return "DevZero";
    case Hostile::SymlinkLoop:
        return "SymlinkLoop";
    case Hostile::Folder:
        return "Folder";
    case Hostile::Sparse4GB:
        return "Sparse4GB";
    case Hostile::Garbage:
        return "Garbage";
    case Hostile::MegabyteLine:
        return "MegabyteLine";
    case Hostile::Truncated:
        return "Truncated";
    }
    return "?";
}

inline const std::vector<Hostile> AllHostile = {
    Hostile::Fifo,      Hostile::DevZero, Hostile::SymlinkLoop,  Hostile::Folder,
    Hostile::Sparse4GB, Hostile::Garbage, Hostile::MegabyteLine, Hostile::Truncated};

// Makes the hostile file kind at folder/name (parent folders are created); start is the
// sane content that Sparse4GB, MegabyteLine and Truncated begin with.
inline void MakeHostile(const TempFolder& folder, const std::string& name, Hostile kind,
                        const std::string& start = "") {
    const std::string path = folder.file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(path);
    switch (kind) {
    case Hostile::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return;
    case Hostile::DevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        return;
    case Hostile::SymlinkLoop:
        std::filesystem::create_symlink(path, path);
        return;
    case Hostile::Folder:
        std::filesystem::create_directories(path);
        return;
    case Hostile::Sparse4GB: {
        folder.write(name, start);
        ASSERT_EQ(::truncate(path.c_str(), off_t{4} << 30), 0);
        return;
    }
    case Hostile::Garbage: {
        std::string bytes;
        for (int i = 0; i < 8192; ++i) {
            bytes.push_back(static_cast<char>((i * 151 + i / 256) & 0xFF));
        }
        folder.write(name, bytes);
        return;
    }
    case Hostile::MegabyteLine:
        folder.write(name, start + std::string((std::size_t{1} << 20) + 16, 'x') + "\r\n");
        return;
    case Hostile::Truncated:
        folder.write(name, start.substr(0, start.size() - std::min<std::size_t>(3, start.size())));
        return;
    }
}
