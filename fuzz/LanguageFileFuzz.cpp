// The language-file reader on any file: each message table entry is the file's non-empty
// value of its numbered key (the first "#13#10" of a message text made CR LF), or keeps
// the text it had.

#include "FuzzSupport.h"
#include "language/LanguageFiles.h"
#include "language/MessageTables.h"
#include "platform/ProfileFile.h"

#include <sys/stat.h>

namespace {

template <std::size_t N>
void CheckTable(const ProfileFile& file, const char* section,
                const std::array<std::string, N>& table, bool lineBreak) {
    for (std::size_t n = 0; n < N; ++n) {
        std::string value = file.readString(section, std::to_string(n), "");
        if (value.empty()) {
            FUZZ_CHECK(table[n] == "kept");
            continue;
        }
        if (lineBreak) {
            const std::size_t at = value.find("#13#10");
            if (at != value.npos) {
                value.replace(at, 6, "\r\n");
            }
        }
        FUZZ_CHECK(table[n] == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    static const std::string folder = fuzz::ScratchFolder() + "language/";
    static const bool made = language::CreateLanguageFolder(folder);
    FUZZ_CHECK(made);
    fuzz::WriteFile(language::LanguageFilePath(folder, language::Portuguese), bytes);

    MessageTables tables;
    tables.ObjectText.fill("kept");
    tables.MessageBoxCaption.fill("kept");
    tables.MessageBoxText.fill("kept");
    language::LoadLanguage(folder, language::Portuguese, tables);

    const ProfileFile file = ProfileFile::fromBytes(bytes);
    CheckTable(file, "Object.Text", tables.ObjectText, false);
    CheckTable(file, "MessageBox.Caption", tables.MessageBoxCaption, false);
    CheckTable(file, "MessageBox.Text", tables.MessageBoxText, true);
    return 0;
}
