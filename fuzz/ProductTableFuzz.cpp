// The product table search: the scan, the index and the table with its worker-built
// index all answer as a plain line-by-line reading of the rules does.
// Input: one byte choosing the buffer and chunk size, then code NUL table.

#include "FuzzSupport.h"
#include "search/ProductTable.h"
#include "search/TableIndex.h"
#include "search/TableScan.h"

#include <chrono>
#include <fcntl.h>

namespace {

// The rules read plainly: the file ends at its first byte 26; a line ends at CR, and an
// LF right after that CR belongs to the line end; the first line whose text before its
// first ";" equals code is the answer, followed by ";". The empty code matches nothing.
std::string Reference(std::string_view file, std::string_view code) {
    if (code.empty()) {
        return {};
    }
    file = file.substr(0, file.find('\x1a'));
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\r', start);
        if (end == file.npos) {
            end = file.size();
        }
        const std::string_view line = file.substr(start, end - start);
        const std::size_t semicolon = line.find(';');
        if (semicolon != line.npos && line.substr(0, semicolon) == code) {
            return std::string(line) + ";";
        }
        start = end + 1;
        if (start < file.size() && file[start] == '\n') {
            ++start;
        }
    }
    return {};
}

class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
        FUZZ_CHECK(fd_ >= 0);
    }
    ~OpenFile() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t sizes[] = {1, 2, 3, 5, 7, 16, 64, search::table::DefaultBufferSize};
    const std::size_t chunk = sizes[data[0] % std::size(sizes)];
    const std::vector<std::string_view> parts = fuzz::Split(fuzz::Bytes(data + 1, size - 1), 2);
    const std::string code(parts[0]);
    const std::string_view table = parts[1];
    const std::string path = fuzz::ScratchFolder() + "produtos.txt";
    fuzz::WriteFile(path, table);
    const std::string expected = Reference(table, code);

    FUZZ_CHECK(search::PesquisaTexto(path, code, chunk) == expected);

    if (search::table::CodeCanMatch(code)) {
        const OpenFile file(path);
        const search::table::ScanResult scan = search::table::ScanTable(file.fd(), code, chunk);
        FUZZ_CHECK(scan.status == search::table::ScanResult::Status::Answered);
        FUZZ_CHECK(scan.answer == expected);
        const std::atomic<bool> cancel{false};
        const std::optional<search::TableIndex> index =
            search::TableIndex::Build(file.fd(), cancel, chunk);
        FUZZ_CHECK(index.has_value());
        const std::optional<search::table::ScanResult> found = index->Find(file.fd(), code);
        FUZZ_CHECK(found.has_value());
        FUZZ_CHECK(found->status == search::table::ScanResult::Status::Answered);
        FUZZ_CHECK(found->answer == expected);
    } else {
        FUZZ_CHECK(expected.empty());
    }

    // A clock an hour ahead makes the file old enough to index at once: the first search
    // scans and starts the worker, the second is answered from its index.
    search::ProductTable products([] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1))
            .count();
    });
    FUZZ_CHECK(products.PesquisaTexto(path, code) == expected);
    products.waitForIndex();
    FUZZ_CHECK(products.PesquisaTexto(path, code) == expected);
    // The answer the terminals get: the matching line's first four fields, found; or not
    // found, with the code.
    const search::Answer value = products.Search(path, code);
    if (expected.empty()) {
        FUZZ_CHECK(value == search::NotFoundAnswer(code));
    } else {
        FUZZ_CHECK(value == search::FoundFromFields(expected));
        FUZZ_CHECK(value.code == code);
    }
    return 0;
}
