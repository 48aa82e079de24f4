#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace velmora::settings {

// Where everything the program remembers is kept: the current user's registry under
// Software\<program name> on Windows, <program name>.conf in the user's configuration
// folder elsewhere. One section per window, named after the window's class.
class SettingsFile {
public:
    // The store, or nullptr when there is none: under QStandardPaths' test mode the
    // program remembers nothing unless a test named a file with useFile().
    static std::unique_ptr<QSettings> open();
    // Keeps the settings in `iniFile` from now on (tests); an empty name goes back to
    // the user's store.
    static void useFile(const QString &iniFile);
    // The running executable's file name without its extension.
    static QString programName();
};

} // namespace velmora::settings
