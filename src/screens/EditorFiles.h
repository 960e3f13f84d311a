#pragma once

#include "screens/EditorRows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file side of the screen editor: reading a .cfg file into the rows, writing the rows
// as a .cfg file, and the commands on the files of the screen folder. screenFolder is a
// local path ending with "/" (the program's folder + "Telas/").
namespace screens::editor {

// The editor's own defaults for a key that a slot's section lacks. They differ from the
// server's (X 1, Y stepping by 16, size 10, "Default"), and a save writes them as shown.
inline constexpr const char* EditorDefaultX = "42";
inline constexpr const char* EditorFirstY = "1"; // then the number of the previous Y + 1
inline constexpr const char* EditorDefaultSize = "14";
inline constexpr const char* EditorDefaultFonte = "Arial";
// Written by the editor with each slot: the number of characters of its text. The server
// never reads it.
inline constexpr const char* Len = "Len";
// Written as MSG before the slots, so that MSG keeps its place at the top of its section.
inline constexpr const char* MsgPlaceholder = "TEMP";

// A .cfg file as the editor shows it: MSG into the rows' texts, and each slot whose section
// exists into its row (the other rows stay empty). Arquivo is the file's value as given.
// A missing file reads as a file with no sections; so does a file that cannot be read,
// and Problem says why.
EditorScreen ReadEditorScreen(const std::string& cfgPath);

// Whether name is one of the standby screen files that the server loads
// ("Tela_Grafica_5.cfg", "Tela_Grafica_05.cfg"; numbers 0 to 99): only those have a schedule.
bool IsStandbyFileName(std::string_view name);

// The name part of a background path (after the last "\" or "/").
std::string FileNamePart(std::string_view path);

// The first "Tela_Grafica_%d.cfg" (n from 0 to 99, no leading zeros) that does not exist in
// screenFolder, as a full path; nullopt when all 100 exist.
std::optional<std::string> FirstFreeStandbyFile(const std::string& screenFolder);

// Writes screen as cfgPath, replacing any file of that name, so that the file holds only
// what the editor writes: section "Arquivo Base" with Invertido=1 (inverted screens only),
// Arquivo (when a background is chosen) and MSG (when a row has text), then for each row
// with text its section with Len, X, Y, Size, Style and Fonte as the boxes hold them, then
// section "Agenda" with each of De, Ate, Dias, Inicio and Fim that is not empty (no section
// when all are). Every section ends with an empty line. False when the file could not be
// written.
bool WriteEditorScreen(const std::string& cfgPath, const EditorScreen& screen);

// Deletes Arquivo of section "Arquivo Base" in cfgPath; every other line stays. False when
// the file had no such key or could not be written.
bool RemoveBackground(const std::string& cfgPath);

// The names of the files in screenFolder whose extension is extension (".cfg", ".bmp"; any
// letter case), in name order without regard to case. A missing folder lists nothing.
std::vector<std::string> ListScreenFiles(const std::string& screenFolder,
                                         std::string_view extension);

// Deletes each named file of screenFolder; a file that cannot be deleted stays.
void DeleteScreenFiles(const std::string& screenFolder, const std::vector<std::string>& names);

// The new background picture: a white 128x64 picture with "Monocromatico" at (20,14) and
// "64x128" at (36,32) in the default font, saved as the first free "Tela%d.bmp" (n from 1
// to 19). Gives its full path, an empty path when all 19 names are taken (nothing saved),
// and nullopt when the picture could not be saved.
std::optional<std::string> CreateNewPicture(const std::string& screenFolder);

} // namespace screens::editor
