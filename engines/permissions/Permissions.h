#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The one access Tolkara needs is a reachable sound server whose default
// output has a monitor; what stands for the other desktops' permission
// prompt and settings pages lives here. Main thread.
namespace Permissions {

enum class SettingsPage
{
    Sound,
    ModelFolder
};

// Asks the sound server now; blocks for at most about two seconds.
bool hasAudioAccess();
// Checks again without blocking and logs what it found; true when the
// server is usable. Never throws.
QCoro::Task<bool> forceAudioAccessPrompt();

// The first installed of pavucontrol, gnome-control-center sound and
// systemsettings kcm_pulseaudio, as program and arguments; nothing when none is.
std::optional<QStringList> soundSettingsCommand();
// Opens the page; a page that cannot be opened is only logged.
void open(SettingsPage page);

// Starts this program again with the same arguments and quits this instance.
void relaunchApp();

} // namespace Permissions
