#include "SoundServerAccessCheck.h"

#include "permissions/Permissions.h"

bool SoundServerAccessCheck::hasAudioAccess()
{
    return Permissions::hasAudioAccess();
}
