#pragma once

// The keys of a screen definition file (.cfg), declared once for the reader, the default
// writer and the tests. Section and key names match without regard to case.
namespace screens::cfg {

inline constexpr const char* BaseSection = "Arquivo Base";
inline constexpr const char* Arquivo = "Arquivo";     // background BMP path; default empty
inline constexpr const char* MSG = "MSG";             // screen-fields string; default empty
inline constexpr const char* Invertido = "Invertido"; // integer, nonzero = inverted; default 0

// Slot n is section "Texto<n>", n = 0..9.
inline constexpr const char* SlotSectionFormat = "Texto%d";
inline constexpr const char* X = "X";
inline constexpr const char* Y = "Y";
inline constexpr const char* Size = "Size";
inline constexpr const char* Fonte = "Fonte";
inline constexpr const char* Style = "Style";

inline constexpr int DefaultX = 1;
inline constexpr int DefaultSize = 10;
inline constexpr const char* DefaultFonte = "Default";
inline constexpr int DefaultStyle = 0;
// Y defaults to a running value that starts here and steps by YStep (see ReadScreenFiles).
inline constexpr int FirstDefaultY = 1;
inline constexpr int YStep = 16;

// When a standby screen is shown (see ScreenSchedule.h); answer screens ignore it.
inline constexpr const char* AgendaSection = "Agenda";
inline constexpr const char* De = "De";   // first day
inline constexpr const char* Ate = "Ate"; // last day
inline constexpr const char* Dias = "Dias";
inline constexpr const char* Inicio = "Inicio";
inline constexpr const char* Fim = "Fim";

// Standby screen files, numbers 0..99: the plain decimal name is preferred over the
// two-digit one.
inline constexpr const char* StandbyNameFormat = "Tela_Grafica_%d.cfg";
inline constexpr const char* StandbyNameFormat2 = "Tela_Grafica_%2.2d.cfg";
inline constexpr int StandbyFileCount = 100;

// The screen folder below the program's folder.
inline constexpr const char* FolderName = "Telas/";

} // namespace screens::cfg
