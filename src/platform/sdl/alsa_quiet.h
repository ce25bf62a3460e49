#pragma once
// [X] ALSA's own error printing silenced  [ ] other audio back-ends (they stay quiet)
//
// When SDL probes ALSA on a machine without a sound card, the ALSA library
// prints its errors to stderr, a screen of them before our one line that
// says the game runs silently.
namespace velnora::sdl {

// Replaces ALSA's error handler with one that prints nothing, when the
// system has ALSA; otherwise nothing happens. Call before SDL opens audio.
void silenceAlsaErrors();

} // namespace velnora::sdl
