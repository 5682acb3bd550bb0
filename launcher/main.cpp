/*
 * Runs the launcher on Linux with messages on standard error.
 */
#include "launcher/Launcher.h"

int main(int argc, char** argv) {
    CLinuxLauncherSystem system;
    CStderrLauncherUi ui;
    return RunLauncher(argc, argv, system, ui);
}
