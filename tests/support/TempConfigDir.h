#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kv::test {

// Points Qt's per-user configuration and cache locations, and the state
// home of the logs, at a fresh temporary directory for the helper's
// lifetime, then restores the previous settings.
class TempConfigDir
{
public:
    TempConfigDir();
    ~TempConfigDir();
    TempConfigDir(const TempConfigDir &) = delete;
    TempConfigDir &operator=(const TempConfigDir &) = delete;

    bool isValid() const { return _dir.isValid(); }
    // The directory that stands in for the user's configuration home.
    QString root() const { return _dir.path(); }
    // The application's configuration directory inside it (not created).
    QString appConfigDir() const;
    // The application's cache directory inside it (not created).
    QString appCacheDir() const;
    // The application's state directory inside it, where the logs go (not created).
    QString appStateDir() const;
    // A file path inside the application's configuration directory.
    QString filePath(const QString &name) const;

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _hadPrevious;
    QByteArray _previousCache;
    bool _hadPreviousCache;
    QByteArray _previousState;
    bool _hadPreviousState;
    bool _previousTestMode;
};

} // namespace kv::test
