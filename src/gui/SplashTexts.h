#pragma once

#include <optional>
#include <string>

// The texts of the notice window (Windows-1252): heading, start link and the notice of two
// paragraphs, per language code.
struct SplashTexts {
    std::string heading;
    std::string link;
    std::string notice;
};

// The texts of code 9, 10 or 11; nullopt for any other code (the design's texts stay).
std::optional<SplashTexts> SplashTextsFor(int code);

// The window's texts before a language is known: the Portuguese notice laid out on seven
// lines, the fifth of them empty.
SplashTexts DesignSplashTexts();
