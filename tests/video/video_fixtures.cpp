/*
 * Builds test inputs in memory and checks results. Theora clips are encoded into Ogg, optionally
 * with a Vorbis tone or a second dummy stream muxed in. A clip's packets can be split out, edited
 * and paged into Ogg again to make broken headers. Solid JPEGs and MJA files are built from those
 * pictures, and PNG screenshots are read back and compared one channel at a time.
 */
#include "video_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <ogg/ogg.h>
#include <png.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

namespace velnora::test {

namespace {

// Writes pages held by the stream to out: flush forces out every pending packet, even on a short
// page, while pageout emits only pages the library considers full, so callers flush to end a page
// at a chosen packet.
void appendPages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// Least significant byte first: 10 becomes 0A 00 00 00.
void appendLittle32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A Vorbis stream muxed beside the pictures.
struct CToneStream {
    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    ogg_stream_state stream {};
    float amplitude = 0.0f;
    // Samples written so far; it sets the sine's phase and lets callers work out how many more
    // samples reach a given time.
    int64_t sample = 0;

    // Stereo 44100 Hz VBR encoding at quality 0.4; serial 4321 differs from the 1234 and 5678
    // encodeTheora uses for its streams.
    explicit CToneStream(float level) : amplitude(level)
    {
        vorbis_info_init(&info);
        vorbis_encode_init_vbr(&info, 2, 44100, 0.4f);
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, 4321);
    }
    // Tears down in the reverse order of the constructor.
    ~CToneStream()
    {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The first header alone (its beginning page), then the other two.
    void headers(std::string& out, bool first)
    {
        ogg_packet id, comments, code;
        // Must be called with first true before first false: only that call produces the three
        // header packets, keeping the last two for later.
        if (first) {
            vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &code);
            ogg_stream_packetin(&stream, &id);
            appendPages(stream, out, true);
            // Copied because the comment and code packets go in only on the second call, after the
            // Theora headers.
            m_comments.assign(reinterpret_cast<const char*>(comments.packet), static_cast<size_t>(comments.bytes));
            m_code.assign(reinterpret_cast<const char*>(code.packet), static_cast<size_t>(code.bytes));
            return;
        }
        ogg_packet packet {};
        packet.packet = reinterpret_cast<unsigned char*>(m_comments.data());
        packet.bytes = static_cast<long>(m_comments.size());
        // The packet is built by hand, so its number follows the identification packet, 0.
        packet.packetno = 1;
        ogg_stream_packetin(&stream, &packet);
        packet.packet = reinterpret_cast<unsigned char*>(m_code.data());
        packet.bytes = static_cast<long>(m_code.size());
        packet.packetno = 2;
        ogg_stream_packetin(&stream, &packet);
        appendPages(stream, out, true);
    }
    // Encodes `frames` more samples of the tone; 0 tells the encoder the stream is over, so the
    // remaining packets are drained and the last page is flushed.
    void write(int frames, std::string& out)
    {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, frames);
            for (int i = 0; i < frames; ++i, ++sample) {
                // 1 kHz sine from the running sample count, so the wave continues smoothly across
                // calls; both channels get the same value.
                const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * sample / 44100.0));
                buffer[0][i] = v;
                buffer[1][i] = v;
            }
        }
        vorbis_analysis_wrote(&dsp, frames);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
                ogg_stream_packetin(&stream, &packet);
        }
        appendPages(stream, out, frames == 0);
    }

private:
    std::string m_comments;
    std::string m_code;
};

} // namespace

// The frame size is rounded up to whole 16-pixel blocks with the picture at its top left, and
// frames come from spec.draw for spec.count frames or else one solid colour per spec.frames entry.
// Returns an empty string if the encoder cannot be created.
std::string encodeTheora(const CTheoraSpec& spec)
{
    th_info info;
    th_info_init(&info);
    // Rounds up to a multiple of 16: a width of 50 gives (50 + 15) & ~15 = 64, a width of 64 stays
    // 64.
    info.frame_width = static_cast<ogg_uint32_t>((spec.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((spec.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(spec.width);
    info.pic_height = static_cast<ogg_uint32_t>(spec.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(spec.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(spec.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    // 63 is the highest Theora quality, keeping solid colours close to their input.
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder)
        return {};
    int interval = spec.keyframeInterval;
    // Forces a key frame every `interval` frames.
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);
    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_stream_state other;
    ogg_stream_init(&other, 5678);
    std::string out;
    std::unique_ptr<CToneStream> tone;
    if (spec.tone > 0.0f)
        tone = std::make_unique<CToneStream>(spec.tone);
    ogg_packet packet;
    bool first = true;
    // The first header packet goes out on its own beginning page, followed by the beginning pages
    // of the tone and dummy streams, so every stream starts before any other header page.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            appendPages(stream, out, true); // the beginning page stands alone
            if (tone)
                tone->headers(out, true);
            if (spec.otherStream) {
                // Dummy header packet; sizeof fake - 1 leaves out the terminating NUL, giving 10
                // bytes.
                static unsigned char fake[] = "\x01" "fakeaudio";
                ogg_packet head {};
                head.packet = fake;
                head.bytes = sizeof fake - 1;
                head.b_o_s = 1;
                ogg_stream_packetin(&other, &head);
                appendPages(other, out, true);
            }
            first = false;
        }
    }
    // The remaining Theora headers, then the two other Vorbis headers, go out before any picture
    // data.
    appendPages(stream, out, true);
    if (tone)
        tone->headers(out, false);
    const int frameWidth = static_cast<int>(info.frame_width);
    const int frameHeight = static_cast<int>(info.frame_height);
    // 4:2:0 planes: each chroma plane is half the width and height, a quarter of the luma size.
    std::vector<uint8_t> y(static_cast<size_t>(frameWidth * frameHeight));
    std::vector<uint8_t> cb(static_cast<size_t>(frameWidth * frameHeight / 4));
    std::vector<uint8_t> cr(cb.size());
    const size_t frameCount = spec.draw ? static_cast<size_t>(spec.count) : spec.frames.size();
    for (size_t i = 0; i < frameCount; ++i) {
        if (spec.draw) {
            spec.draw(static_cast<int>(i), y.data(), cb.data(), cr.data(), frameWidth, frameHeight);
        } else {
            const CYcbcr colour = spec.frames[i];
            std::fill(y.begin(), y.end(), colour.y);
            std::fill(cb.begin(), cb.end(), colour.cb);
            std::fill(cr.begin(), cr.end(), colour.cr);
        }
        th_ycbcr_buffer planes;
        planes[0] = { frameWidth, frameHeight, frameWidth, y.data() };
        planes[1] = { frameWidth / 2, frameHeight / 2, frameWidth / 2, cb.data() };
        planes[2] = { frameWidth / 2, frameHeight / 2, frameWidth / 2, cr.data() };
        th_encode_ycbcr_in(encoder, planes);
        // Marks the final frame so the encoder ends the stream with it.
        const int last = i + 1 == frameCount ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // Only full pages go out here; the rest waits for later frames or the final flush.
        appendPages(stream, out, false);
        if (tone) {
            // Audio is written up to the end time of frame i: at 30 fps with fpsDenominator 1,
            // frame 0 ends at 1 * 44100 / 30 = 1470 samples.
            const int64_t end = static_cast<int64_t>(i + 1) * 44100 * spec.fpsDenominator / spec.fpsNumerator;
            tone->write(static_cast<int>(end - tone->sample), out);
        }
        if (spec.otherStream) {
            // One zeroed 64-byte packet per frame, each flushed onto its own page so the dummy
            // stream's pages are spread between the pictures.
            static unsigned char data[64] = { 0 };
            ogg_packet audio {};
            audio.packet = data;
            audio.bytes = sizeof data;
            audio.packetno = static_cast<ogg_int64_t>(i + 1);
            ogg_stream_packetin(&other, &audio);
            appendPages(other, out, true);
        }
    }
    // Flushes the last Theora packets, then ends the tone stream.
    appendPages(stream, out, true);
    if (tone)
        tone->write(0, out);
    ogg_stream_clear(&stream);
    ogg_stream_clear(&other);
    th_comment_clear(&comment);
    th_info_clear(&info);
    th_encode_free(encoder);
    return out;
}

// Splits an Ogg file into the packets of its first stream, in order.
std::vector<std::string> oggPackets(const std::string& ogg)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
    ogg_stream_state stream;
    bool started = false;
    std::vector<std::string> packets;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            // The first page's serial picks the stream; pages of any other serial are refused by
            // pagein and skipped.
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(reinterpret_cast<const char*>(packet.packet), static_cast<size_t>(packet.bytes));
    }
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// Pages packets into one fresh Ogg stream with serial 99: the first packet is marked as the
// beginning and flushed alone, the last as the end.
std::string pageOgg(const std::vector<std::string>& packets)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 99);
    std::string out;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet {};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].data()));
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        appendPages(stream, out, i == 0);
    }
    appendPages(stream, out, true);
    ogg_stream_clear(&stream);
    return out;
}

// Encodes rows of width * components bytes at quality 100, RGB for 3 components and greyscale
// otherwise, into a buffer libjpeg allocates.
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Points at the row about to be written, next_scanline rows into the pixels.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // The memory destination's buffer is copied into out above, then freed here.
    std::free(buffer);
    return out;
}

// A width x height JPEG of one RGB colour.
std::string solidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), { r, g, b });
    return encodeJpeg(width, height, 3, pixels);
}

// A one-component greyscale JPEG of one value.
std::string greyJpeg(int width, int height, uint8_t value)
{
    return encodeJpeg(width, height, 1, std::vector<uint8_t>(static_cast<size_t>(width * height), value));
}

// Layout: "MJA", one alpha flag byte and the little-endian fps, then per frame a little-endian
// byte count and the colour bytes, plus a count and the alpha bytes when the flag is set;
// frame.alpha is ignored otherwise.
std::string makeMja(uint32_t fps, bool alpha, const std::vector<CMjaFrame>& frames)
{
    std::string out = "MJA";
    out.push_back(alpha ? 1 : 0);
    appendLittle32(out, fps);
    for (const CMjaFrame& frame : frames) {
        appendLittle32(out, static_cast<uint32_t>(frame.color.size()));
        out += frame.color;
        if (alpha) {
            appendLittle32(out, static_cast<uint32_t>(frame.alpha.size()));
            out += frame.alpha;
        }
    }
    return out;
}

// Returns a picture of width 0 and no pixels when the file cannot be opened or decoded.
CPicture readPng(const std::string& path)
{
    CPicture picture;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // BGRA bytes read as one uint32_t give 0xAARRGGBB on a little-endian host, the form the tests
    // compare against.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels = std::move(pixels);
    return picture;
}

// Every byte, alpha included, must be within tolerance: 0xFF7F0000 against 0xFF820000 differs by 3
// in red and passes at 6.
bool near(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return false;
    }
    return true;
}

} // namespace velnora::test
