#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the main window's image list, drawn at start (no picture files):
// 0 file browser, 1 configuration file, 2 refresh, 3 servers on, 4 servers off,
// 5 configuration, 7 exit, 8 show the window, and the language flags at the language codes
// 9 (Portuguese), 10 (English) and 11 (Spanish). Any other number gives an empty picture.
namespace images {

QPixmap PrincipalImage(int index, int size = 24);
QIcon PrincipalIcon(int index);

// The program's icon: a price checker with a lit screen.
QIcon ProgramIcon();
QPixmap ProgramPicture(int size);

} // namespace images
