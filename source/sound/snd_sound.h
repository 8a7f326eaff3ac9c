// The program's sound switch: while sound is muted, playback follows the system clock
// instead of a soundtrack and no dancer speaks.
#pragma once

void snd_sound_mute_set(bool mute);
bool snd_sound_mute_get_f();
// Sound formats the program would register with the media layer: there are none, every
// format FFmpeg reads is taken as it is.
bool snd_sound_formats_register_e();
