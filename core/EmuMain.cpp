// The program's start-up and shutdown, in the order the host layer expects:
// palInit, the Emulation, palStart, palExecute, deletion of the Emulation, palQuit.

#include "core/CmdLine.h"
#include "core/Emulation.h"
#include "host/Pal.h"

int emuMain(int argc, char** argv)
{
    CmdLine cmdLine(argc, argv);

    if (!palInit(argc, argv))
        return 1;

    if (cmdLine.checkParam("help")) {
        displayCmdLineHelp();
        return 0;
    }

    if (!cmdLine.getWarnings().empty())
        palMsgBox("Warnings:\n\n" + cmdLine.getWarnings() + "\nFor brief help: Ovrixqt --help", false);

    new Emulation(cmdLine); // reachable through g_emulation from here on

    palStart();
    palExecute();

    if (g_emulation)
        delete g_emulation;
    palQuit();
    return 0;
}
