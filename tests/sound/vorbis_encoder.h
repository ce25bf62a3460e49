#pragma once
// Encodes samples to Ogg Vorbis with libvorbisenc, so that the decoder tests
// carry no binary fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace velnora::test {

// `samples` interleaved, in -1..1; an empty string when the encoder refuses.
std::string encodeVorbis(const std::vector<float>& samples, int channels, long rate);

// `frames` frames of a sine at `hertz` and half scale on every channel.
std::vector<float> sine(int frames, int channels, long rate, double hertz);

} // namespace velnora::test
