// SPDX-License-Identifier: BSD-3-Clause
// krevlinDemoMain.cpp - main() of the example IOC: runs the startup script
// given as the argument, then the interactive shell until its input ends.
#include "epicsExit.h"
#include "epicsThread.h"
#include "iocsh.h"

int main(int argc, char *argv[])
{
    if (argc >= 2) {
        iocsh(argv[1]);
        epicsThreadSleep(0.2);
    }
    iocsh(nullptr);
    epicsExit(0);
    return 0;
}
