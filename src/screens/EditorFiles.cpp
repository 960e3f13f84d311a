/*
 * Carries an editor screen between its rows and a .cfg profile file, and lists, creates and
 * deletes files in the screen folder. Reading takes the texts from MSG and the boxes from the slot
 * sections; writing builds a fresh profile with a placeholder MSG, parses its bytes again and only
 * then puts in the real MSG. Both directions leave the field syntax to the EditorRows functions.
 * Nothing is kept between calls, and folder and file name are joined as they stand, so the folder
 * must end with its slash.
 */
#include "screens/EditorFiles.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "screens/ScreenFile.h"
#include "screens/ScreenSet.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace screens::editor {
namespace {

// Reading and writing both take the section name from here, so a slot is looked up under the name
// it was saved with.
std::string SlotSection(int n) {
    char section[16];
    std::snprintf(section, sizeof section, cfg::SlotSectionFormat, n);
    return section;
}

// The style item of a file's style number: 0..3, anything else chooses none.
int StyleItem(int number) {
    return number >= 0 && number <= 3 ? number : -1;
}

} // namespace

EditorScreen ReadEditorScreen(const std::string& cfgPath) {
    const ProfileFile file(cfgPath);
    EditorScreen screen;
    screen.Problem = file.problem();
    // Has to come before FieldsToRows, which sets only the texts of rows that MSG names; a later
    // reset would erase them.
    ResetRows(screen.Rows, false);
    FieldsToRows(file.readString(cfg::BaseSection, cfg::MSG, ""), screen.Rows);
    screen.Arquivo = file.readString(cfg::BaseSection, cfg::Arquivo, "");
    screen.Invertido = file.readInteger(cfg::BaseSection, cfg::Invertido, 0) != 0;
    screen.Agenda = ReadScheduleText(file);
    // Rows without a Y are numbered 1, 2, 3...: the running default moves on only when a row
    // shows exactly its text.
    std::string runningY = EditorFirstY;
    for (int n = 0; n < RowCount; ++n) {
        const std::string section = SlotSection(n);
        // A row without a section keeps any text MSG gave it, but its boxes stay empty and its
        // style stays -1.
        if (!file.sectionExists(section)) {
            continue;
        }
        EditorRow& row = screen.Rows[static_cast<std::size_t>(n)];
        row.X = file.readString(section, cfg::X, EditorDefaultX);
        row.Y = file.readString(section, cfg::Y, runningY);
        row.Size = file.readString(section, cfg::Size, EditorDefaultSize);
        row.Fonte = file.readString(section, cfg::Fonte, EditorDefaultFonte);
        // A missing key gives style 0, while a stored number out of range, such as 7, gives -1.
        row.Style = StyleItem(file.readInteger(section, cfg::Style, 0));
        // With Y missing in slots 0, 1 and 3 and set to 30 in slot 2, the rows show 1, 2, 30 and
        // 3: the 30 does not equal the running "3", so that number waits for slot 3. The
        // dereference below relies on runningY being EditorFirstY or a to_string result, both
        // whole numbers.
        if (row.Y == runningY) {
            runningY = std::to_string(*BoxNumber(runningY) + 1);
        }
    }
    return screen;
}

// Builds each possible name and compares it whole instead of parsing a number out, so letter case
// counts and extra leading zeros, as in "Tela_Grafica_005.cfg", do not match.
bool IsStandbyFileName(std::string_view name) {
    for (int n = 0; n < cfg::StandbyFileCount; ++n) {
        for (const char* format : {cfg::StandbyNameFormat, cfg::StandbyNameFormat2}) {
            char standby[32];
            std::snprintf(standby, sizeof standby, format, n);
            if (name == standby) {
                return true;
            }
        }
    }
    return false;
}

// Whichever separator comes last decides: "C:\Telas\a.bmp" gives "a.bmp". A path without one comes
// back whole, and a path ending in one gives an empty name.
std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> FirstFreeStandbyFile(const std::string& screenFolder) {
    for (int n = 0; n < cfg::StandbyFileCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, cfg::StandbyNameFormat, n);
        if (!platform::FileExists(screenFolder + name)) {
            return screenFolder + name;
        }
    }
    return std::nullopt;
}

// The order of the writes is the order of the sections and keys in the file. A "\r\n" added to a
// section's last value makes the empty line after it, so a key added later must go before that
// value or take over the line break.
bool WriteEditorScreen(const std::string& cfgPath, const EditorScreen& screen) {
    // Built from nothing: a replaced file keeps none of its old entries.
    ProfileFile file = ProfileFile::fromBytes("");
    if (screen.Invertido) {
        file.writeString(cfg::BaseSection, cfg::Invertido, "1");
    }
    if (!screen.Arquivo.empty()) {
        file.writeString(cfg::BaseSection, cfg::Arquivo, screen.Arquivo);
    }
    // The line break after the placeholder becomes the empty line that closes the section.
    file.writeString(cfg::BaseSection, cfg::MSG, std::string(MsgPlaceholder) + "\r\n");
    for (int n = 0; n < RowCount; ++n) {
        const EditorRow& row = screen.Rows[static_cast<std::size_t>(n)];
        // A row without text is left out entirely, so what its other boxes hold is not saved. The
        // remaining rows keep their own numbers: text in rows 0 and 4 alone gives the sections of
        // slots 0 and 4.
        if (row.Text.empty()) {
            continue;
        }
        const std::string section = SlotSection(n);
        file.writeString(section, Len, std::to_string(row.Text.size()));
        file.writeString(section, cfg::X, row.X);
        file.writeString(section, cfg::Y, row.Y);
        file.writeString(section, cfg::Size, row.Size);
        file.writeString(section, cfg::Style, std::to_string(row.Style));
        file.writeString(section, cfg::Fonte, row.Fonte + "\r\n");
    }
    const std::pair<const char*, const std::string*> agenda[] = {
        {cfg::De, &screen.Agenda.De},     {cfg::Ate, &screen.Agenda.Ate},
        {cfg::Dias, &screen.Agenda.Dias}, {cfg::Inicio, &screen.Agenda.Inicio},
        {cfg::Fim, &screen.Agenda.Fim},
    };
    const std::string* last = nullptr;
    for (const auto& [key, value] : agenda) {
        // Ends as the address of the last value that has text, or null when all five are empty.
        // With only De and Dias filled it points at Dias, which alone gets the closing line break;
        // comparing addresses keeps two equal texts apart.
        last = value->empty() ? last : value;
    }
    for (const auto& [key, value] : agenda) {
        if (!value->empty()) {
            file.writeString(cfg::AgendaSection, key, *value + (value == last ? "\r\n" : ""));
        }
    }
    // Read back as the file on disk would be, so that the placeholder's line break is a line
    // of its own and stays when the placeholder is replaced or deleted.
    file = ProfileFile::fromBytes(file.toBytes());
    const std::string fields = RowsToFields(screen.Rows);
    if (fields.empty()) {
        file.deleteKey(cfg::BaseSection, cfg::MSG);
    } else {
        file.writeString(cfg::BaseSection, cfg::MSG, fields);
    }
    return WriteFileAtomically(cfgPath, file.toBytes());
}

bool RemoveBackground(const std::string& cfgPath) {
    ProfileFile file(cfgPath);
    // Without the key, deleteKey fails and the && skips the save, so the file is not rewritten.
    return file.deleteKey(cfg::BaseSection, cfg::Arquivo) && file.save();
}

std::vector<std::string> ListScreenFiles(const std::string& screenFolder,
                                         std::string_view extension) {
    QDir folder(QString::fromStdString(screenFolder));
    folder.setNameFilters(
        {QStringLiteral("*") +
         QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()))});
    // QDir matches name filters without regard to case unless QDir::CaseSensitive is set here;
    // leaving it out lets ".cfg" also find ".CFG".
    folder.setFilter(QDir::Files);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    std::vector<std::string> names;
    for (const QString& name : folder.entryList()) {
        names.push_back(name.toStdString());
    }
    return names;
}

void DeleteScreenFiles(const std::string& screenFolder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, so one file that cannot
        // be removed does not stop the rest.
        std::filesystem::remove(screenFolder + name, ignored);
    }
}

std::optional<std::string> CreateNewPicture(const std::string& screenFolder) {
    QImage picture(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // One bit a dot, as the display shows it: smoothed grey edges would be smeared
        // black dots on a terminal.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        QFont font = painter.font();
        font.setStyleStrategy(
            QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRect all(0, 0, ScreenWidth, ScreenHeight);
        // Moving the full-size rectangle sets the text's top left corner and leaves its size
        // alone; what passes the picture's edge is clipped.
        painter.drawText(all.translated(20, 14), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Monocromatico"));
        painter.drawText(all.translated(36, 32), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("64x128"));
    }
    for (int n = 1; n <= 19; ++n) {
        const std::string path = screenFolder + "Tela" + std::to_string(n) + ".bmp";
        if (!platform::FileExists(path)) {
            // The painter's block has closed by now, which ends the painting before the picture is
            // converted and saved.
            const QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            if (!mono.save(QString::fromStdString(path), "BMP")) {
                return std::nullopt;
            }
            return path;
        }
    }
    // An empty path, unlike nullopt, tells the caller that no name was free rather than that
    // saving failed.
    return std::string();
}

} // namespace screens::editor
