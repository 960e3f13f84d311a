#pragma once

#include <array>
#include <string>

// The short texts, message-box titles and message texts of the language in force
// (Windows-1252). Every entry is empty until a language is loaded.
struct MessageTables {
    std::array<std::string, 8> ObjectText{};
    std::array<std::string, 5> MessageBoxCaption{};
    std::array<std::string, 19> MessageBoxText{};

    void clear() { *this = MessageTables{}; }
};
