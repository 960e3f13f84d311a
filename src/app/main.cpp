#include "app/CommandLine.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (commandline::Wanted(argc, argv)) {
        return commandline::Run(argc, argv);
    }
    std::fprintf(stderr, "usage: plinvard --headless | --lookup CODE\n");
    return 1;
}
