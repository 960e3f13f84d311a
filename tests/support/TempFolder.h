#pragma once

#include <QTemporaryDir>
#include <string>

// A temporary program folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    // The folder, ending with "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    QTemporaryDir dir_;
    std::string path_;
};
