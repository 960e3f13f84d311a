/*
 * Reads one list value twice, from the language file on disk and from the built-in text, and
 * merges the two item by item.
 */
#include "language/SearchSystemNames.h"

#include "language/BuiltInLanguages.h"
#include "language/LanguageFiles.h"
#include "language/LanguageValues.h"
#include "platform/ProfileFile.h"

namespace language {
namespace {

constexpr const char* Section = "fmConfiguracao.Text";
constexpr const char* Key = "cbSistemaPSQ";
constexpr int Systems = 4;

std::vector<std::string> Items(const ProfileFile& file) {
    const std::string list = file.readString(Section, Key, MissingList);
    if (list == MissingList) {
        return std::vector<std::string>(Systems);
    }
    // Both returns give exactly Systems texts, which lets the caller index both lists without a
    // size check.
    return ListItems(list, Systems);
}

} // namespace

std::array<std::string, 4> SearchSystemNames(const std::string& folder, int code) {
    const std::vector<std::string> own = Items(ProfileFile(LanguageFilePath(folder, code)));
    const std::vector<std::string> builtIn =
        Items(ProfileFile::fromBytes(BuiltInLanguageText(code)));
    std::array<std::string, 4> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A file value of "A;;C;" keeps "A" and "C" and takes items 1 and 3 from the built-in
        // list.
        names[i] = own[i].empty() ? builtIn[i] : own[i];
    }
    return names;
}

} // namespace language
