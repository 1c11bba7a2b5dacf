/*
 * Connects a window program's standard output and error to the console it was started from, and
 * lets that console go again. The attached flag links the two halves, so a release without a
 * successful attach does nothing. Outside Windows both calls are empty.
 */
#include "Console.h"

#ifdef _WIN32
#include <cstdio>
#include <windows.h>
#endif

namespace kv::platform {

#ifdef _WIN32

namespace {

bool attached = false;

bool isLedElsewhere(DWORD stream)
{
    return GetFileType(GetStdHandle(stream)) != FILE_TYPE_UNKNOWN;
}

} // namespace

void attachCallersConsole()
{
    // Both streams are looked at before AttachConsole, which may itself change the standard
    // handles.
    const bool outputLed = isLedElsewhere(STD_OUTPUT_HANDLE);
    const bool errorLed = isLedElsewhere(STD_ERROR_HANDLE);
    if ((outputLed && errorLed) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    attached = true;
    if (!outputLed)
        std::freopen("CONOUT$", "w", stdout);
    if (!errorLed)
        std::freopen("CONOUT$", "w", stderr);
}

void releaseCallersConsole()
{
    if (attached)
        FreeConsole();
    attached = false;
}

#else

void attachCallersConsole() {}

void releaseCallersConsole() {}

#endif

} // namespace kv::platform
