#pragma once

// The console of a window program (Windows' GUI subsystem, which starts
// without one). Plain C++, no Qt; nothing to do elsewhere.

namespace kv::platform {

// Started from a console (cmd, PowerShell), the program writes its standard
// output and error there, each unless already led to a file or pipe.
void attachCallersConsole();

// Lets the caller's console go again, so its Ctrl+C and closing leave the
// window running.
void releaseCallersConsole();

} // namespace kv::platform
