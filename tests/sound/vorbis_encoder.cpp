/*
 * Encodes interleaved float samples into an in-memory Ogg Vorbis stream and makes sine signals to
 * feed it. SEncoder holds every libvorbis and libogg state of one encode, plus the output bytes as
 * they grow. encodeVorbis drives it in the order the libraries need: init, the three header
 * packets flushed onto pages of their own, the audio, an end-of-stream mark, a last drain and
 * flush, then the clears in reverse order of init.
 */
#include "vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

namespace velnora::test {
namespace {

struct SEncoder {
    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    ogg_stream_state stream {};
    std::string out;

    // With flush false only full pages come out, so packets keep gathering; with flush true
    // whatever is buffered is forced out, even a part page.
    void writePages(bool flush)
    {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    }
    void drain()
    {
        // Blockout returns 1 while a whole block of analysed audio is ready. The bitrate manager
        // may hold packets back, so the inner loop takes every packet it releases.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                writePages(false);
            }
        }
    }
};

} // namespace

std::string encodeVorbis(const std::vector<float>& samples, int channels, long rate)
{
    SEncoder e;
    vorbis_info_init(&e.info);
    if (vorbis_encode_init_vbr(&e.info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&e.info);
        return {};
    }
    vorbis_comment_init(&e.comment);
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, 1234);
    ogg_packet id, comments, code;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &code);
    ogg_stream_packetin(&e.stream, &id);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &code);
    // Flushing here keeps the headers on their own pages, so the audio starts on a fresh page.
    e.writePages(true);
    const int frames = static_cast<int>(samples.size()) / channels;
    float** buffer = vorbis_analysis_buffer(&e.dsp, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[c][i] = samples[size_t(i * channels + c)];
    vorbis_analysis_wrote(&e.dsp, frames);
    e.drain();
    // Writing zero frames marks the end of input, so this drain yields the final packets and the
    // flush writes the part page they leave.
    vorbis_analysis_wrote(&e.dsp, 0);
    e.drain();
    e.writePages(true);
    ogg_stream_clear(&e.stream);
    vorbis_block_clear(&e.block);
    vorbis_dsp_clear(&e.dsp);
    vorbis_comment_clear(&e.comment);
    vorbis_info_clear(&e.info);
    return e.out;
}

std::vector<float> sine(int frames, int channels, long rate, double hertz)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * i / double(rate))));
    return samples;
}

} // namespace velnora::test
