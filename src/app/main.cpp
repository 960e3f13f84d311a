#include "app/HeadlessService.h"
#include "platform/ProgramFolder.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool headlessMode = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headlessMode = true;
        }
    }
    if (headlessMode) {
        // Pictures and fonts still need a GUI platform; offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return headless::Run(platform::ProgramFolder());
    }
    std::fprintf(stderr, "usage: plinvard --headless\n");
    return 1;
}
