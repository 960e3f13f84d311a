#include <QApplication>
#include <gtest/gtest.h>

// main() of the tests of windows: a QApplication, on the offscreen platform unless the
// environment names another one (xvfb for a look at real windows).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
