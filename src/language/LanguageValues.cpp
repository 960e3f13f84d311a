/*
 * Text helpers that split lists, turn markers into line breaks, fill placeholders and pick a
 * dialog filter, working on nothing but their arguments.
 */
#include "language/LanguageValues.h"

#include "language/LanguageFiles.h"

namespace language {

std::vector<std::string> ListItems(std::string_view list, int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        // With count 3, "a;b;c" gives "a", "b" and "", because no ";" follows the "c".
        const std::size_t end = list.find(';');
        if (end == std::string_view::npos) {
            items.emplace_back();
            list = {};
            continue;
        }
        items.emplace_back(list.substr(0, end));
        list.remove_prefix(end + 1);
    }
    return items;
}

std::string ReplaceLineBreaks(std::string text, bool firstOnly) {
    static constexpr std::string_view Marker = "#13#10";
    std::size_t at = 0;
    while ((at = text.find(Marker, at)) != std::string::npos) {
        text.replace(at, Marker.size(), "\r\n");
        if (firstOnly) {
            break;
        }
        // Steps past the CR LF just written, so the search resumes behind it.
        at += 2;
    }
    return text;
}

std::string FillPlaceholder(std::string text, std::string_view placeholder,
                            std::string_view value) {
    // The search runs once, before the value goes in, so a value that itself contains "%s" is not
    // filled again by this call.
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string FileDialogFilter(int code) {
    switch (code) {
    case English:
        return "Text File|*.txt;*.csv;*.dat";
    case Spanish:
        return "Archivo Texto|*.txt;*.csv;*.dat";
    default:
        return "Arquivo Texto|*.txt;*.csv;*.dat";
    }
}

} // namespace language
