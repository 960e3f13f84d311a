// The .cfg loader on any file, as the found screen and as a standby screen (its schedule held
// against a few moments), then every screen of the set drawn with its own MSG and with a field in
// every slot.

#include "FuzzSupport.h"
#include "screens/BitmapCommand.h"
#include "screens/ScreenError.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "settings/Settings.h"

#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file = fuzz::Bytes(data, size);
    static const std::string folder = fuzz::ScratchFolder() + "cfg/";
    ::mkdir(folder.c_str(), 0700);
    ::mkdir((folder + "Telas").c_str(), 0700);
    const Settings settings;
    fuzz::WriteFile(folder + "Telas/" + settings.FoundScreenFile, file);
    fuzz::WriteFile(folder + "Telas/Tela_Grafica_0.cfg", file);

    ScreenSet set;
    set.LoadScreenSet(folder, settings);
    FUZZ_CHECK(set.count() == 3);
    // The standby screen's schedule: a broken one never shows, an answer screen always does.
    for (const QDateTime& at :
         {QDateTime(QDate(2026, 12, 5), QTime(23, 30)), QDateTime(QDate(2027, 1, 1), QTime(0, 0)),
          QDateTime(QDate(2028, 2, 29), QTime(6, 59))}) {
        FUZZ_CHECK(!set.entry(2).Agenda.broken() || !set.entry(2).Agenda.Shows(at));
        FUZZ_CHECK(set.entry(1).Agenda.Shows(at));
    }

    static ScreenRenderer renderer;
    const std::string fields = "[00,0];[01,1 1];[02,R$];[03,12,34];[04,\xe7\xe3o];[05,W];"
                               "[06,6];[07,7];[08,8];[09,9];";
    for (int screen = 0; screen < set.count(); ++screen) {
        StructBase& base = set.entry(screen);
        // A background path names any file of the machine; backgrounds have a target of
        // their own.
        base.Arquivo.clear();
        for (const std::string& text : {base.MSG, fields}) {
            screens::BitmapBuffer buffer;
            FUZZ_CHECK(renderer.RenderScreen(set, screen, text, buffer) ==
                       screens::BitmapCommandSize);
        }
    }
    return 0;
}
