#pragma once

#include <QString>

// Whether a settings file can be read as settings. A second QSettings on a
// file that the process already holds reports no error even when the file
// could not be parsed, so the check reads a private copy.
namespace SettingsFileCheck {

// True for a missing file (nothing there to lose).
bool isReadable(const QString& path);

} // namespace SettingsFileCheck
