/*
 * Prepares a sound and starts it, with one path for kernel one-shots and for sounds the caller
 * made. Position, rate and volume are set before play, so the sound starts with them.
 */
#include "game/one_shot_sound.h"

#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"

namespace quarn {

sound_u *play_one_shot_sound(const char *path, const one_shot_sound_t &how) {
    return start_new_sound(_snd_create_oneshot(path, how.flags, how.tag), how);
}

sound_u *start_new_sound(sound_u *sound, const one_shot_sound_t &how) {
    if (!sound) return nullptr;
    if (how.position) sound->set_position(how.position->x, how.position->y, how.position->z);
    if (how.rate) sound->set_rate(*how.rate);
    sound->attributes.volume = how.volume;
    if (how.mark_changed) sound->set_flag(sound_u::CHANGED, true);
    sound->play();
    return sound;
}

}  // namespace quarn
