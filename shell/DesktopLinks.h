#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's own pages the first-run and settings windows send the user to.
namespace DesktopLinks {

// The first installed of pavucontrol, gnome-control-center sound and
// systemsettings kcm_pulseaudio, as program and arguments; nothing when none is.
std::optional<QStringList> soundSettingsCommand();
// A page that cannot be opened is only logged.
void openSoundSettings();
// Makes the folder when it is missing, then opens it in the file manager.
// False when no program could open it (logged): the window then says so.
bool openFolder(const QString& folder);

} // namespace DesktopLinks
