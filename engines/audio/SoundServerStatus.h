#pragma once

#include <QString>

// What the sound server offers Tolkara: can it be reached, and does it have a
// default output whose monitor can be recorded.
struct SoundServerStatus
{
    bool reachable = false;
    QString defaultOutput;  // name of the default sink
    QString defaultMonitor; // its monitor source, empty when it has none
    int outputCount = 0;    // number of sinks
    QString errorText;      // why it is not usable; empty when it is

    bool isUsable() const { return reachable && !defaultMonitor.isEmpty(); }
    bool operator==(const SoundServerStatus&) const = default;
};
