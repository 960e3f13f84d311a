#include "screens/FontCache.h"

#include "platform/Win1252.h"

#include <QFontDatabase>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <utility>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <cstdint>

namespace {

bool IsDefaultName(const std::string& face) {
    constexpr std::string_view name = "default";
    return face.size() == name.size() &&
           std::equal(face.begin(), face.end(), name.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The load of a glyph for one-bit output: FreeType's auto-hinter fits the outline to the
// dot grid for monochrome rendering. It is forced because a face's own instructions, run
// by FreeType's interpreter, may fill a letter's whole advance.
constexpr FT_Int32 LoadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;

// The font file that fontconfig gives for family in style, with its face index, whether
// bold must be made by emboldening and italic by slanting; false when there is none.
bool FindFontFile(const QString& family, FontStyle style, std::string& file, int& index,
                  bool& embolden, bool& slant) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return false;
    }
    FcChar8* path = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    int slantValue = FC_SLANT_ROMAN;
    FcBool bold = FcFalse;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
            index = 0;
        }
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slantValue);
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &bold);
        embolden = style.bold && (bold == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
        slant = style.italic && slantValue == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}

// The family of the font file that the lookup gives for family; empty when there is none.
QString MatchedFamily(const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    QString matched;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
        matched = QString::fromUtf8(reinterpret_cast<const char*>(value));
    }
    if (match) {
        FcPatternDestroy(match);
    }
    return matched;
}

} // namespace

QString FontCache::PlainFamily(QString name) {
    // Qt names a family found in two foundries "Family [foundry]", a name that the font
    // files' lookup does not know.
    const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
    if (open > 0 && name.endsWith(QLatin1Char(']'))) {
        name.truncate(open);
    }
    return name;
}

QStringList FontCache::Families() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    QStringList names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* value = nullptr;
        // A file may give its family in several languages; the first is its own name.
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &value) == FcResultMatch) {
            names.append(QString::fromUtf8(reinterpret_cast<const char*>(value)));
        }
    }
    if (fonts) {
        FcFontSetDestroy(fonts);
    }
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    QStringList drawn;
    for (const QString& name : std::as_const(names)) {
        if (QFontDatabase::hasFamily(name) &&
            MatchedFamily(name).compare(name, Qt::CaseInsensitive) == 0) {
            drawn.append(name);
        }
    }
    return drawn;
}

FontCache::FontCache() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        library_ = library;
    }
}

FontCache::~FontCache() {
    fonts_.clear(); // the faces go before their library
    if (library_) {
        FT_Done_FreeType(library_);
    }
}

const QString& FontCache::Family(const std::string& face) {
    for (const auto& [name, family] : families_) {
        if (name == face) {
            return family;
        }
    }
    if (families_.size() >= MaxEntries) {
        families_.clear();
    }
    QString family = QString::fromLatin1(DefaultFace);
    if (!IsDefaultName(face)) {
        const QString wanted = PlainFamily(win1252::toUnicode(face));
        if (QFontDatabase::hasFamily(wanted)) {
            family = wanted;
        }
    }
    families_.emplace_back(face, std::move(family));
    return families_.back().second;
}

FontCache::Font& FontCache::Get(const QString& family, int pixelHeight, FontStyle style) {
    for (const auto& font : fonts_) {
        if (font->pixelHeight == pixelHeight && font->style == style && font->family == family) {
            return *font;
        }
    }
    if (fonts_.size() >= MaxEntries) {
        fonts_.clear();
    }
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // Whole-dot advances where the text engine draws (texts with controls or characters
    // the face lacks), as for the cached glyphs.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Characters stand at their own advances, as a plain text output of the platform puts
    // them; pair kerning would move them.
    font.setKerning(false);
    fonts_.push_back(std::make_unique<Font>(family, pixelHeight, style, font, library_));
    return *fonts_.back();
}

FontCache::Font::Font(QString family, int pixelHeight, FontStyle style, const QFont& font,
                      FT_LibraryRec_* library)
    : family(std::move(family)), pixelHeight(pixelHeight), style(style), font(font), metrics(font),
      ascent(metrics.ascent()), height(metrics.height()) {
    std::string file;
    int index = 0;
    bool slant = false;
    FT_Face face = nullptr;
    if (!library || !FindFontFile(this->family, style, file, index, embolden_, slant) ||
        FT_New_Face(library, file.c_str(), index, &face) != 0) {
        return; // every byte then goes through the text engine
    }
    face_ = face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        return;
    }
    if (slant) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees, as fontconfig
        FT_Set_Transform(face, &shear, nullptr);
    }
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const QString characters = win1252::toUnicode(bytes);
    for (int i = 0; i < 256 && i < characters.size(); ++i) {
        const auto byte = static_cast<std::size_t>(i);
        const bool control =
            i < 0x20 || i == 0x7F || i == 0x81 || i == 0x8D || i == 0x8F || i == 0x90 || i == 0x9D;
        glyph_[byte] = FT_Get_Char_Index(face, characters[i].unicode());
        // The soft hyphen shows only where a line breaks: no dots, no width.
        direct[byte] = i == 0xAD || (!control && glyph_[byte] != 0);
        prepared_[byte] = i == 0xAD;
    }
}

FontCache::Font::~Font() {
    if (face_) {
        FT_Done_Face(face_);
    }
}

void FontCache::Font::Prepare(unsigned char byte) {
    if (prepared_[byte] || !direct[byte]) {
        return;
    }
    prepared_[byte] = true;
    FT_Face face = face_;
    if (FT_Load_Glyph(face, glyph_[byte], LoadFlags) != 0) {
        return; // drawn as an empty cell of no width
    }
    FT_GlyphSlot slot = face->glyph;
    if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Pos strength =
            std::max<FT_Pos>(64, FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
        slot->advance.x += strength;
    }
    advance[byte] = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        return;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    std::vector<Run>& runs = dots_[byte];
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        const auto set = [row](unsigned x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
        for (unsigned x = 0; x < bitmap.width;) {
            if (!set(x)) {
                ++x;
                continue;
            }
            const unsigned start = x;
            while (x < bitmap.width && set(x)) {
                ++x;
            }
            runs.push_back(
                Run{static_cast<std::int16_t>(static_cast<int>(y) - slot->bitmap_top),
                    static_cast<std::int16_t>(slot->bitmap_left + static_cast<int>(start)),
                    static_cast<std::int16_t>(slot->bitmap_left + static_cast<int>(x))});
        }
    }
}

int FontCache::PixelHeight(int points) {
    if (points <= 0) {
        return DefaultPixelHeight;
    }
    const std::int64_t pixels = (static_cast<std::int64_t>(points) * 96 + 36) / 72;
    return static_cast<int>(std::clamp<std::int64_t>(pixels, 1, MaxPixelHeight));
}
