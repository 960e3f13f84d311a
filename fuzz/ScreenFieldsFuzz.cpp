// The screen-fields parser and the renderer on any fields string.

#include "FuzzSupport.h"
#include "screens/BitmapCommand.h"
#include "screens/ScreenFields.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"

namespace {

// Ten slots over the display with the faces, sizes and styles that screen files use,
// and one slot far outside it.
StructBase MakeScreen(bool inverted) {
    StructBase base;
    base.Invertido = inverted;
    const char* faces[] = {"Default", "Arial", "DejaVu Sans", "default", ""};
    for (std::size_t n = 0; n < base.Linhas.size(); ++n) {
        StructLinha& slot = base.Linhas[n];
        // The slots step 11 right and 7 down from (-3, -2), so slot 0 starts just outside the top
        // left corner and slot 8 at (85, 54).
        slot.X = static_cast<int>(n * 11) - 3;
        slot.Y = static_cast<int>(n * 7) - 2;
        slot.Fonte = faces[n % 5];
        // Sizes cycle through 0, 6, 12 and 18, so a size of zero is drawn too.
        slot.Size = static_cast<int>(n % 4) * 6;
        slot.Style = screens::StyleFromNumber(static_cast<int>(n));
    }
    base.Linhas[9].X = 100000;
    return base;
}

// Holds each reported field against the raw string it came from. For "[05,ab];" the text starts at
// 4 and has 2 characters, the closing pair ends at 8, and next becomes 8.
void CheckFields(std::string_view fields) {
    std::size_t next = 0; // fields come left to right and never overlap
    screens::ForEachField(fields, [&](int number, std::string_view text) {
        // This has to come first: the offsets below are unsigned, and at - 4 would wrap round for
        // a text nearer the start.
        FUZZ_CHECK(text.data() >= fields.data() + 4);
        const auto at = static_cast<std::size_t>(text.data() - fields.data());
        FUZZ_CHECK(at + text.size() + 2 <= fields.size());
        FUZZ_CHECK(at - 4 >= next);
        FUZZ_CHECK(fields[at - 4] == '[' && fields[at - 1] == ',');
        FUZZ_CHECK(screens::FieldNumber(fields[at - 3], fields[at - 2]) == number);
        FUZZ_CHECK(number != 99);
        FUZZ_CHECK(fields.substr(at + text.size(), 2) == "];");
        // A text ends at the first closing pair, though it may hold a lone "]" or ";".
        FUZZ_CHECK(text.find("];") == std::string_view::npos);
        next = at + text.size() + 2;
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view fields = fuzz::Bytes(data, size);
    CheckFields(fields);

    static ScreenRenderer renderer;
    // Built once and kept, so each input is drawn over the state the previous one left in both
    // screens.
    static StructBase screens[] = {MakeScreen(false), MakeScreen(true)};
    for (StructBase& base : screens) {
        const QRgb background = renderer.DrawScreen(base, fields);
        FUZZ_CHECK(background == (base.Invertido ? screens::Black : screens::White));
        FUZZ_CHECK(base.Imagem.width() == screens::ScreenWidth);
        FUZZ_CHECK(base.Imagem.height() == screens::ScreenHeight);
        screens::BitmapBuffer buffer;
        FUZZ_CHECK(screens::EncodeBitmap(base.Imagem, background, buffer) ==
                   screens::BitmapCommandSize);
    }
    return 0;
}
