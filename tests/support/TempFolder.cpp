/*
 * Keeps a test's files under one temporary directory, with names relative to it and contents as
 * raw bytes.
 */
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

// dir_ is declared before path_, so it exists when path_ is built from it.
TempFolder::TempFolder() : path_(dir_.path().toStdString() + "/") {}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path target(file(name));
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << target;
}

// A file that cannot be opened reads as an empty string.
std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
