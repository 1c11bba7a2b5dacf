#pragma once

#include <QString>

namespace kv {

// Starts the program with the desktop session, minimised to the tray: an
// XDG autostart entry (autostart/<name>.desktop in the user's configuration
// home), or the user's Run key under Windows.
class AutostartEntry
{
public:
    // The option the entry starts the program with.
    static constexpr const char *MINIMISED_OPTION = "--minimised";

    // The running program under the application's name.
    AutostartEntry();
    AutostartEntry(const QString &program, const QString &name);

    bool isEnabled() const;
    // Writes or removes the entry; false when that failed.
    bool setEnabled(bool enabled);

    // The command line the entry runs; under X11 and Wayland, the Exec value
    // of the desktop entry as written in the file.
    QString command() const;
#ifndef Q_OS_WIN
    QString filePath() const;
#endif

private:
    QString _program;
    QString _name;
};

} // namespace kv
