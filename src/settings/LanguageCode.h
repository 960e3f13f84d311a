#pragma once

// The interface languages, by the code that [Programa] Linguagem stores. A stored value
// that is none of them runs the program in Portuguese.
enum class LanguageCode : int { Portuguese = 9, English = 10, Spanish = 11 };

// The language a stored code stands for.
constexpr LanguageCode LanguageOf(int stored) {
    switch (stored) {
    case static_cast<int>(LanguageCode::English):
        return LanguageCode::English;
    case static_cast<int>(LanguageCode::Spanish):
        return LanguageCode::Spanish;
    default:
        return LanguageCode::Portuguese;
    }
}

// Whether a stored code names one of the languages (the first start asks otherwise).
constexpr bool IsLanguageCode(int stored) {
    return stored == static_cast<int>(LanguageCode::Portuguese) ||
           stored == static_cast<int>(LanguageCode::English) ||
           stored == static_cast<int>(LanguageCode::Spanish);
}

constexpr int CodeOf(LanguageCode language) {
    return static_cast<int>(language);
}
