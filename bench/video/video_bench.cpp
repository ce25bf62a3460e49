// Layer videos: the YCbCr conversion against libswscale's YUV420P to BGRA
// at full range; Theora 1280x720 decode plus conversion per frame against
// FFmpeg's own Theora decoder (plus libswscale); four 640x360 masked layers
// stepped as a 60 fps engine frame. Full-window: a 1920x1080 H.264 file at
// 30 fps through the whole player (decode, scale, letterboxed draw) against
// decoding alone, as `ffmpeg -f null` would, in process CPU time.
#include "fs/file.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "fs/memory_file.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "platform/video/ffmpeg_player.h"
#include "video/theora.h"
#include "video/yuv_convert.h"
#include "video_fixtures.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace velnora;
using namespace velnora::test;

namespace {

// A moving picture that does not compress to nothing: gradients that slide
// and a fine texture.
void drawFrame(int frame, uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height)
{
    // Luma is a diagonal gradient that shifts by 4 per frame, plus a 0 to 15 texture, wrapping
    // modulo 256 through the cast. Example: x = 1, row = 2, frame 0 gives 1 + 2 + ((7 + 26) & 15)
    // = 4.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            y[row * width + x] = static_cast<uint8_t>(x + row + 4 * frame + ((x * 7 + row * 13) & 15));
    // The chroma planes are half width and half height (4:2:0) with a stride of width / 2, so the
    // width and height are expected to be even. Chroma moves in the opposite direction to luma
    // from frame to frame.
    for (int row = 0; row < height / 2; ++row)
        for (int x = 0; x < width / 2; ++x) {
            cb[row * (width / 2) + x] = static_cast<uint8_t>(x * 2 - frame);
            cr[row * (width / 2) + x] = static_cast<uint8_t>(row * 2 + frame);
        }
}

const std::string& theoraClip(int width, int height)
{
    // Encoded clips are cached per size for the whole run. An empty string marks a size not yet
    // encoded, so the 1280x720 clip is shared by the Theora benchmarks.
    static std::map<std::pair<int, int>, std::string> clips;
    std::string& clip = clips[{ width, height }];
    if (clip.empty()) {
        CTheoraSpec spec;
        spec.width = width;
        spec.height = height;
        spec.fpsNumerator = 30;
        spec.keyframeInterval = 30;
        // Each clip holds 60 frames with a keyframe every 30, so it contains two keyframes.
        spec.count = 60;
        spec.draw = drawFrame;
        clip = encodeTheora(spec);
    }
    return clip;
}

double processSeconds()
{
    timespec t {};
    // CLOCK_PROCESS_CPUTIME_ID counts CPU time across all threads of the process, so decoder
    // threads are included, unlike in wall time.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct CPlanes {
    // Width and height are declared before the vectors, so they are already set when the vectors
    // are sized. `cr` copies the size of `cb`, which is declared before it. At 1280x720, each
    // chroma plane holds 230,400 bytes and the BGRA output holds 3,686,400.
    int width = 1280;
    int height = 720;
    std::vector<uint8_t> y, cb, cr, out;
    CPlanes()
        : y(static_cast<size_t>(width * height))
        , cb(static_cast<size_t>(width * height / 4))
        , cr(cb.size())
        , out(static_cast<size_t>(width * height * 4))
    {
        drawFrame(3, y.data(), cb.data(), cr.data(), width, height);
    }
};

void BM_ConvertFrame720p(benchmark::State& state)
{
    CPlanes p;
    const bool scalar = state.range(0) != 0;
    for (auto _ : state) {
        for (int row = 0; row < p.height; ++row) {
            // Two luma rows share one chroma row. For example, row 5 reads chroma row 2, which
            // starts 2 × 640 = 1280 bytes into each chroma plane.
            const size_t c = static_cast<size_t>(row / 2) * (p.width / 2);
            (scalar ? video::convertRowScalar : video::convertRow)(
                p.out.data() + static_cast<size_t>(row) * p.width * 4, p.y.data() + static_cast<size_t>(row) * p.width,
                p.cb.data() + c, p.cr.data() + c, nullptr, p.width, 1);
        }
        benchmark::DoNotOptimize(p.out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertFrame720p)->Arg(0)->Arg(1)->ArgNames({ "scalar" });

void BM_SwscaleFrame720p(benchmark::State& state)
{
    CPlanes p;
    SwsContext* sws = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    // Full range in and out, the conversion the layers do.
    int* table = nullptr;
    int* inverse = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The current colour details are read first so that brightness, contrast and saturation keep
    // their values. Then ITU-R 601 coefficients are set with the full-range flag (1) on both input
    // and output.
    sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation);
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU601), 1, sws_getCoefficients(SWS_CS_ITU601), 1,
                             brightness, contrast, saturation);
    const uint8_t* in[3] = { p.y.data(), p.cb.data(), p.cr.data() };
    const int inStrides[3] = { p.width, p.width / 2, p.width / 2 };
    uint8_t* out[1] = { p.out.data() };
    const int outStrides[1] = { p.width * 4 };
    for (auto _ : state) {
        // Each iteration converts all 720 rows in one `sws_scale` call, with the strides matching
        // the packed planes of CPlanes.
        sws_scale(sws, in, inStrides, 0, p.height, out, outStrides);
        benchmark::DoNotOptimize(p.out.data());
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwscaleFrame720p);

// One Theora 1280x720 frame decoded and converted by CTheora, its clock
// stepped one frame per iteration (the thread decodes the next meanwhile).
void BM_TheoraLayer720p(benchmark::State& state)
{
    const std::string& clip = theoraClip(1280, 720);
    uint32_t now = 1000;
    auto surface = std::make_shared<CSurface>();
    // The clock lambda reads `now` by reference, so the loop below steps the video's time
    // directly.
    auto video = std::make_unique<CTheora>([&now] { return now; });
    // `open` is treated as failed when it returns true.
    if (video->open(surface, std::make_shared<CMemoryFile>(CMemory::copyOf(clip), "b.ogv"), true)) {
        state.SkipWithError("open failed");
        return;
    }
    const double cpuStart = processSeconds();
    for (auto _ : state) {
        video->update();
        // 34 ms is just over one 33.3 ms frame at 30 fps, so each update crosses exactly one frame
        // boundary.
        now += 34; // a little over 1000 / 30: one new frame per update
    }
    // The per-frame cost comes from process CPU time rather than wall time, so decoding on other
    // threads counts too.
    state.counters["cpu_ms_per_frame"] = (processSeconds() - cpuStart) * 1000.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
// Wall time is used because the timed work is shared with the decoding thread.
BENCHMARK(BM_TheoraLayer720p)->UseRealTime();

int readMemory(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<CMemoryFile*>(opaque);
    const size_t count = file->read(buffer, static_cast<size_t>(size));
    // At end of data the callback returns AVERROR_EOF instead of 0, the end-of-stream signal
    // libavformat expects from a read callback.
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

// The same file through libavformat and FFmpeg's Theora decoder, each frame
// converted to BGRA by libswscale (range 1) or not.
void BM_FfmpegTheora720p(benchmark::State& state)
{
    const std::string& clip = theoraClip(1280, 720);
    const bool convert = state.range(0) != 0;
    int64_t frames = 0;
    std::vector<uint8_t> bgra(1280 * 720 * 4);
    const double cpuStart = processSeconds();
    for (auto _ : state) {
        // Each iteration builds its own memory file and FFmpeg contexts, so opening, probing and
        // tearing down are timed along with decoding the 60 frames.
        CMemoryFile file(CMemory::copyOf(clip), "b.ogv");
        auto* buffer = static_cast<uint8_t*>(av_malloc(65536));
        AVIOContext* io = avio_alloc_context(buffer, 65536, 0, &file, readMemory, nullptr, nullptr);
        AVFormatContext* format = avformat_alloc_context();
        // The custom IO context is attached before `avformat_open_input`, so libavformat reads
        // through `readMemory` instead of opening "b.ogv".
        format->pb = io;
        avformat_open_input(&format, "b.ogv", nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[0]->codecpar);
        // A single decoding thread keeps this comparable with the one decoding thread per CTheora.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        SwsContext* sws = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            // The drain loop collects frames until the decoder stops returning success. It runs
            // after each packet and again after the null-packet flush, so no buffered frame is
            // missed.
            while (avcodec_receive_frame(context, frame) == 0) {
                if (convert) {
                    // The cached scaler context is reused while the frame size and format stay the
                    // same, so it is built once per iteration.
                    sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                               nullptr);
                    uint8_t* out[1] = { bgra.data() };
                    const int strides[1] = { frame->width * 4 };
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out, strides);
                }
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == 0) {
                avcodec_send_packet(context, packet);
                drain();
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(sws);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        // The buffer is freed through `io->buffer`, not the local pointer, because that field
        // holds the buffer the IO context ended up with.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    // The divisor is the frame count summed over all iterations, so the figure is per decoded
    // frame, not per iteration.
    state.counters["cpu_ms_per_frame"] = (processSeconds() - cpuStart) * 1000.0 / static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_FfmpegTheora720p)->Arg(0)->Arg(1)->ArgNames({ "convert" })->UseRealTime();

// Four 640x360 layers with mask videos at 30 fps, stepped as engine frames
// at 60 fps; a frame over 16.7 ms of wall time would be a dropped frame.
void BM_FourMaskedLayers(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velnora_video_bench";
    std::filesystem::create_directories(dir);
    const std::string& clip = theoraClip(640, 360);
    for (int i = 0; i < 4; ++i) {
        // Each layer gets the clip written twice: once under its own name and once under the `_m`
        // name.
        std::ofstream(dir / ("l" + std::to_string(i) + ".ogv"), std::ios::binary) << clip;
        std::ofstream(dir / ("l" + std::to_string(i) + "_m.ogv"), std::ios::binary) << clip;
    }
    auto context = std::make_shared<CFileContext>();
    CFileFactory factory(context);
    uint32_t now = 1000;
    std::vector<std::unique_ptr<CTheora>> layers;
    for (int i = 0; i < 4; ++i) {
        auto file = factory.create();
        if (file->open((dir / ("l" + std::to_string(i) + ".ogv")).string())) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        layers.push_back(std::make_unique<CTheora>([&now] { return now; }));
        // A layer that opens without reporting a mask skips the benchmark, because the point is to
        // measure masked layers.
        if (layers.back()->open(std::make_shared<CSurface>(), file, true) || !layers.back()->hasMask()) {
            state.SkipWithError("open failed or no mask");
            return;
        }
    }
    int64_t frame = 0;
    double worst = 0.0;
    int64_t late = 0;
    for (auto _ : state) {
        // Each iteration is one engine frame, timed in wall time across all four updates.
        const auto start = std::chrono::steady_clock::now();
        for (auto& layer : layers)
            layer->update();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, ms);
        // A frame is counted as late when the four updates take over 1000 / 60 ≈ 16.67 ms.
        late += ms > 1000.0 / 60.0;
        ++frame;
        // The time is computed from the frame count each iteration rather than added up, so
        // integer rounding does not drift. Frame 1 gives 1016, frame 2 gives 1033, frame 3 gives
        // 1050.
        now = 1000 + static_cast<uint32_t>(frame * 1000 / 60);
    }
    state.counters["worst_ms"] = worst;
    state.counters["frames_over_16ms"] = static_cast<double>(late);
    // Only the first layer's decoded count is reported, as the number of video frames shown.
    state.counters["video_frames_shown"] = static_cast<double>(layers[0]->decodedCount());
    std::filesystem::remove_all(dir);
}
// 600 iterations make ten seconds of engine time at 60 fps.
BENCHMARK(BM_FourMaskedLayers)->Iterations(600)->UseRealTime();

// A 1920x1080 H.264 file of 60 frames at 30 fps, made with libx264.
std::string h264File()
{
    // The path is cached once the file has been written. An early failure returns an empty string
    // without setting it, so a later call tries again.
    static std::string path;
    if (!path.empty())
        return path;
    const std::string out = (std::filesystem::temp_directory_path() / "velnora_bench_1080p.mkv").string();
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "matroska", out.c_str());
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    // A matroska context and the libx264 encoder are both required. Without either, the empty path
    // makes both H.264 benchmarks skip.
    if (!format || !codec)
        return {};
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = 1920;
    encoder->height = 1080;
    encoder->time_base = { 1, 30 };
    encoder->framerate = { 30, 1 };
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->gop_size = 30;
    encoder->bit_rate = 8000000;
    av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    // Containers that want codec headers once, globally, get the flag before the encoder opens, so
    // the headers go into the stream parameters.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0)
        return {};
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    avio_open(&format->pb, out.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(format, nullptr) < 0)
        return {};
    AVFrame* frame = av_frame_alloc();
    frame->width = 1920;
    frame->height = 1080;
    frame->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    // The planes are drawn into packed buffers and then copied row by row, because the frame's
    // linesize may be wider than 1920 or 960.
    std::vector<uint8_t> y(1920 * 1080), cb(960 * 540), cr(960 * 540);
    for (int i = 0; i < 60; ++i) {
        av_frame_make_writable(frame);
        drawFrame(i, y.data(), cb.data(), cr.data(), 1920, 1080);
        for (int row = 0; row < 1080; ++row)
            std::memcpy(frame->data[0] + row * frame->linesize[0], y.data() + row * 1920, 1920);
        for (int row = 0; row < 540; ++row) {
            std::memcpy(frame->data[1] + row * frame->linesize[1], cb.data() + row * 960, 960);
            std::memcpy(frame->data[2] + row * frame->linesize[2], cr.data() + row * 960, 960);
        }
        // Each frame is stamped with its index in the 1/30 time base. The drain rescales packet
        // timestamps to the stream's time base before writing.
        frame->pts = i;
        avcodec_send_frame(encoder, frame);
        drain();
    }
    // A null frame flushes the encoder, and the final drain writes the packets it held back before
    // the trailer.
    avcodec_send_frame(encoder, nullptr);
    drain();
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    path = out;
    return path;
}

// The whole player on the 60-frame file, one engine frame at 60 fps per
// step, each frame drawn into a 1920x1080 software picture.
void BM_FullWindowH264(benchmark::State& state)
{
    const std::string path = h264File();
    if (path.empty()) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    // Initialization is treated as failed when it returns true.
    if (renderer->initialize(1920, 1080)) {
        state.SkipWithError("renderer");
        return;
    }
    uint32_t now = 1000;
    CFfmpegPlayer player(std::make_shared<CFileFactory>(std::make_shared<CFileContext>()), nullptr,
                         [&now] { return now; }, renderer, nullptr);
    double cpu = 0.0;
    int64_t shown = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        // Each iteration restarts playback of the same file, so each iteration covers the whole
        // 60-frame clip.
        player.play(path, 1000);
        // Up to 400 engine frames are stepped, about 6.7 s at 60 fps, which is far more than the
        // clip needs. Stepping stops as soon as the player reports it is no longer playing.
        for (int frame = 0; player.isPlaying() && frame < 400; ++frame) {
            // Time is set from the frame index at 60 fps: frame 0 is 1000, frame 1 is 1016, frame
            // 2 is 1033.
            now = 1000 + static_cast<uint32_t>(frame * 1000 / 60);
            player.advance();
            (void)player.render();
        }
        // The process CPU time of each iteration includes every thread the player uses.
        cpu += processSeconds() - start;
        shown += player.shownFrames();
    }
    // CPU seconds per second of video (2 s of video per iteration).
    state.counters["cpu_per_video_second"] = cpu / (2.0 * static_cast<double>(state.iterations()));
    state.counters["frames_shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullWindowH264)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Decoding alone, with FFmpeg's default threads, as `ffmpeg -f null` does.
void BM_DecodeOnlyH264(benchmark::State& state)
{
    const std::string path = h264File();
    if (path.empty()) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = processSeconds();
        AVFormatContext* format = nullptr;
        avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[0]->codecpar);
        // A thread_count of 0 lets FFmpeg pick its own number of decoding threads.
        context->thread_count = 0;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Every packet goes to the decoder without a stream check. The file written by `h264File`
        // holds a single stream.
        while (av_read_frame(format, packet) >= 0) {
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0) { }
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0) { }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        cpu += processSeconds() - start;
    }
    // The figure is computed the same way as in the full player, so the two CPU figures per video
    // second compare directly.
    state.counters["cpu_per_video_second"] = cpu / (2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeOnlyH264)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
