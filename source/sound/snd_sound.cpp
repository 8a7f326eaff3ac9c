// The sound mute switch.
#include "snd_sound.h"

namespace {
// Keeps one mute flag for the whole program, which starts off as unmuted.
bool snd_sound_mute = false;
}

void snd_sound_mute_set(bool mute)
{
    snd_sound_mute = mute;
}

bool snd_sound_mute_get_f()
{
    return snd_sound_mute;
}

bool snd_sound_formats_register_e()
{
    return false;
}
