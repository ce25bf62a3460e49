/*
 * Plays a video file through FFmpeg loaded on demand. It decodes pictures onto a renderer surface
 * and resamples sound into an audio device's ring buffer. play opens the file and the best video
 * and audio streams into a CState. Each advance then demuxes and decodes just enough to keep
 * pictures ahead of the current time and sound a little ahead of it, shows the latest due picture,
 * and tops up the ring. The ring's play cursor becomes the clock once sound plays. render draws
 * the last picture fitted to the window. The state is dropped, ending playback, once the file is
 * drained, shown and heard.
 */
#include "platform/video/ffmpeg_player.h"

#include "platform/video/ffmpeg_api.h"

#include <algorithm>
#include <cstring>

#include "fs/file.h"
#include "fs/file_factory.h"
#include "geometry/layer_draw_state.h"

namespace velnora {

namespace {

// Size of the read buffer handed to FFmpeg's custom I/O; av_malloc allocates it, and the CState
// destructor frees it through the I/O context.
constexpr int kIoBufferSize = 65536;
// Largest width or height accepted; at 16384 by 16384 the BGRA buffer in showFrame reaches 1 GiB.
constexpr int32_t kMaxPictureSize = 16384;
// How far the sound is decoded ahead of the video time, in milliseconds.
constexpr uint32_t kAudioLeadMs = 250;
// Caps the decoded pictures held while decoding only for sound, bounding memory when a stream's
// sound lags its pictures.
constexpr size_t kMaxQueuedPictures = 64;
// Bounds one advance's demuxing so a damaged or dense file cannot stall a frame.
constexpr int kMaxPacketsPerAdvance = 4096;
// Every sound stream is resampled to this: two channels, 44100 Hz, 16-bit.
const host::SAudioFormat kAudioFormat { 2, 44100, 16 };

// FFmpeg read callback over the CFile passed as opaque; a zero-byte read is reported as end of
// file, and short reads pass through unchanged.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    const size_t count = static_cast<CFile*>(opaque)->read(buffer, static_cast<size_t>(size));
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

// FFmpeg seek callback: AVSEEK_SIZE asks only for the file's size, and the AVSEEK_FORCE hint is
// stripped so whence is a plain seek origin. It returns the new position, or -1 when seek reports
// non-zero.
int64_t seekFile(void* opaque, int64_t offset, int whence)
{
    CFile& file = *static_cast<CFile*>(opaque);
    if (whence & AVSEEK_SIZE)
        return file.size();
    whence &= ~AVSEEK_FORCE;
    if (file.seek(offset, whence) != 0)
        return -1;
    return file.tell();
}

// Demuxers that read playlists (concat, HLS, DASH and the like) open the
// files and addresses their input names; a video reads only its own file.
int refuseNestedInput(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Returns an opened decoder for the stream, or null with everything freed when no decoder exists
// or any set-up step fails; avcodec_free_context nulls the pointer, so a failed open returns null.
AVCodecContext* openDecoder(const CFfmpegApi& ff, AVStream* stream, bool threads)
{
    const AVCodec* codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = ff.avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (ff.avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        ff.avcodec_free_context(&context);
        return nullptr;
    }
    context->thread_count = threads ? 0 : 1; // 0: as many as the machine has
    if (ff.avcodec_open2(context, codec, nullptr) < 0)
        ff.avcodec_free_context(&context);
    return context;
}

} // namespace

// Everything one playback owns, freed together by the destructor; it is created anew for each
// file.
struct CFfmpegPlayer::CState {
    explicit CState(const CFfmpegApi& api)
        : ff(api)
    {
    }
    const CFfmpegApi& ff;
    std::shared_ptr<CFile> file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    // These initialisers call through ff, so ff must stay declared before them for member order to
    // initialise it first.
    AVPacket* packet = ff.av_packet_alloc();
    AVFrame* frame = ff.av_frame_alloc();
    // Decoded pictures not yet due, with their time in milliseconds.
    std::deque<std::pair<double, AVFrame*>> pictures;
    // Milliseconds per picture, replaced by the stream's guessed rate when there is one; 25 frames
    // a second gives 1000 * 1 / 25 = 40.
    double frameDuration = 40.0;
    // Time of the newest decoded picture; a picture without a timestamp is placed one frame
    // duration after it.
    double lastPicture = -1.0;
    double endOfPicture = 0.0;
    std::vector<uint8_t> pcm; // resampled sound not yet in the ring
    std::vector<uint8_t> bgra;
    SurfacePtr surface;
    bool hasPicture = false;
    std::shared_ptr<host::IAudioBuffer> ring;
    // written and played count bytes since the start without wrapping; taken modulo the ring size
    // they give ring offsets.
    uint64_t written = 0;
    uint64_t played = 0;
    uint32_t lastPlay = 0;
    bool started = false;
    uint32_t start = 0;
    // The sound is the clock once it plays: the time of the last cursor
    // move, and the frame time it was seen at, between moves.
    bool soundClock = false;
    uint64_t clockPlayed = 0;
    double clockMs = 0.0;
    uint32_t clockSeen = 0;
    bool demuxEnded = false;
    bool flushed = false;

    // The ring is stopped before anything is freed, so the device stops reading sound this
    // playback wrote.
    ~CState()
    {
        if (ring)
            (void)ring->stop();
        for (auto& picture : pictures)
            ff.av_frame_free(&picture.second);
        ff.av_frame_free(&frame);
        ff.av_packet_free(&packet);
        ff.sws_freeContext(sws);
        ff.swr_free(&swr);
        ff.avcodec_free_context(&video);
        ff.avcodec_free_context(&audio);
        ff.avformat_close_input(&format);
        // With custom I/O, closing the input leaves the I/O context alone, so it and its current
        // buffer are freed here.
        if (io) {
            ff.av_freep(&io->buffer);
            ff.avio_context_free(&io);
        }
    }
};

CFfmpegPlayer::CFfmpegPlayer(std::shared_ptr<CFileFactory> files, host::IAudioDevice* audio, CLOCK clock,
                             std::shared_ptr<IGraphicsRenderer> renderer, LOG log)
    : m_files(std::move(files))
    , m_audio(audio)
    , m_clock(std::move(clock))
    , m_renderer(std::move(renderer))
    , m_log(std::move(log))
{
}

CFfmpegPlayer::~CFfmpegPlayer() = default;

// Any earlier playback ends first; a failed open leaves a half-built state, which is dropped so
// isPlaying reports false.
void CFfmpegPlayer::play(const std::string& file, int32_t volume)
{
    stop();
    m_shown = 0;
    m_dropped = 0;
    if (open(file, volume)) {
        m_state.reset();
        if (m_log)
            m_log("video: " + file + " cannot be played");
    }
}

bool CFfmpegPlayer::isPlaying()
{
    return m_state != nullptr;
}

void CFfmpegPlayer::stop()
{
    m_state.reset();
}

int32_t CFfmpegPlayer::videoWidth() const
{
    return m_state && m_state->video ? m_state->video->width : 0;
}

int32_t CFfmpegPlayer::videoHeight() const
{
    return m_state && m_state->video ? m_state->video->height : 0;
}

// Returns true on failure, leaving partial state for play to drop. The FFmpeg API is loaded on the
// first call and kept in m_api for later files.
bool CFfmpegPlayer::open(const std::string& name, int32_t volume)
{
    if (!m_api) {
        std::string error;
        m_api = CFfmpegApi::load(error);
        if (!m_api) {
            if (m_log)
                m_log("video: " + error);
            return true;
        }
    }
    const CFfmpegApi& ff = *m_api;
    m_state = std::make_unique<CState>(ff);
    CState& s = *m_state;
    if (!s.packet || !s.frame)
        return true;
    s.file = m_files->create();
    if (!s.file || s.file->open(name))
        return true;
    auto* buffer = static_cast<uint8_t*>(ff.av_malloc(kIoBufferSize));
    if (!buffer)
        return true;
    // Read-only I/O (write flag 0) over the opened file, with readPacket and seekFile receiving
    // the file as opaque.
    s.io = ff.avio_alloc_context(buffer, kIoBufferSize, 0, s.file.get(), readPacket, nullptr, seekFile);
    if (!s.io) {
        ff.av_free(buffer);
        return true;
    }
    s.format = ff.avformat_alloc_context();
    if (!s.format)
        return true;
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    s.format->io_open = refuseNestedInput;
    // and should anything open a protocol past io_open: none is allowed
    static constexpr char kNoProtocol[] = "none";
    auto* whitelist = static_cast<char*>(ff.av_malloc(sizeof kNoProtocol));
    if (!whitelist)
        return true;
    std::memcpy(whitelist, kNoProtocol, sizeof kNoProtocol);
    s.format->protocol_whitelist = whitelist; // freed with the context
    if (ff.avformat_open_input(&s.format, name.c_str(), nullptr, nullptr) < 0)
        return true; // the context is freed on failure
    if (ff.avformat_find_stream_info(s.format, nullptr) < 0)
        return true;
    s.videoIndex = ff.av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.videoIndex >= 0) {
        AVStream* stream = s.format->streams[s.videoIndex];
        s.video = openDecoder(ff, stream, true);
        // A decoder reporting a size of zero, below zero or beyond kMaxPictureSize is dropped, and
        // the file then plays as sound only if it has sound.
        if (s.video && (s.video->width <= 0 || s.video->height <= 0 || s.video->width > kMaxPictureSize
                        || s.video->height > kMaxPictureSize))
            ff.avcodec_free_context(&s.video);
        if (!s.video)
            s.videoIndex = -1;
        const AVRational rate = ff.av_guess_frame_rate(s.format, stream, nullptr);
        if (rate.num > 0 && rate.den > 0)
            s.frameDuration = 1000.0 * rate.den / rate.num;
    }
    s.audioIndex = ff.av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s.audioIndex >= 0 && m_audio) {
        s.audio = openDecoder(ff, s.format->streams[s.audioIndex], false);
        if (s.audio) {
            AVChannelLayout in {};
            // A decoder giving only a channel count gets FFmpeg's default layout for that count,
            // so the resampler has a full layout as input.
            if (s.audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                ff.av_channel_layout_default(&in, s.audio->ch_layout.nb_channels);
            else
                (void)ff.av_channel_layout_copy(&in, &s.audio->ch_layout);
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            // Converts whatever the decoder produces into kAudioFormat; if set-up fails the sound
            // decoder is freed and the file plays silent.
            if (ff.swr_alloc_set_opts2(&s.swr, &out, AV_SAMPLE_FMT_S16, static_cast<int>(kAudioFormat.sampleRate), &in,
                                    s.audio->sample_fmt, s.audio->sample_rate, 0, nullptr)
                    < 0
                || ff.swr_init(s.swr) < 0)
                ff.avcodec_free_context(&s.audio);
            ff.av_channel_layout_uninit(&in);
        }
        // The ring holds bytesPerSecond bytes, and without a ring the sound is dropped instead of
        // failing the whole video.
        if (s.audio)
            s.ring = m_audio->createBuffer(kAudioFormat, kAudioFormat.bytesPerSecond());
        if (!s.ring)
            ff.avcodec_free_context(&s.audio);
        else
            (void)s.ring->setVolume(videoVolumeToHundredths(volume));
    }
    if (!s.audio)
        s.audioIndex = -1;
    // A file is refused only when neither stream is usable.
    if (s.videoIndex < 0 && s.audioIndex < 0)
        return true;
    if (s.videoIndex >= 0) {
        s.surface = m_renderer ? m_renderer->createSurface() : nullptr;
        if (!s.surface || s.surface->create(s.video->width, s.video->height, ISurface::FORMAT_X8R8G8B8))
            return true;
        // The surface starts black, though render draws nothing until the first picture is shown.
        s.surface->fill(0xFF000000u);
    }
    return false;
}

// Drains every frame the decoder for this stream has ready: pictures are cloned into the queue
// with their time, and sound is resampled onto the end of pcm.
void CFfmpegPlayer::receiveFrames(int32_t stream)
{
    CState& s = *m_state;
    const CFfmpegApi& ff = s.ff;
    AVCodecContext* context = stream == s.videoIndex ? s.video : s.audio;
    while (ff.avcodec_receive_frame(context, s.frame) == 0) {
        if (stream == s.videoIndex) {
            const AVStream* source = s.format->streams[s.videoIndex];
            const int64_t pts = s.frame->best_effort_timestamp;
            // With a timestamp, time is (pts - start_time) * time_base in ms; for example pts
            // 180000, start 90000 and time base 1/90000 give 1000 ms. Negative results are clamped
            // to 0.
            double ms = s.lastPicture + s.frameDuration;
            if (pts != AV_NOPTS_VALUE) {
                const int64_t first = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
                ms = static_cast<double>(pts - first) * av_q2d(source->time_base) * 1000.0;
            }
            s.lastPicture = std::max(ms, 0.0);
            if (AVFrame* copy = ff.av_frame_clone(s.frame))
                s.pictures.emplace_back(s.lastPicture, copy);
        } else {
            // The resampler's bound on output samples decides the space reserved; pcm is then
            // trimmed to the samples actually made, and a negative result counts as none.
            const int count = ff.swr_get_out_samples(s.swr, s.frame->nb_samples);
            if (count > 0) {
                const size_t at = s.pcm.size();
                s.pcm.resize(at + static_cast<size_t>(count) * kAudioFormat.blockAlign());
                uint8_t* out = s.pcm.data() + at;
                const int made = ff.swr_convert(s.swr, &out, count, const_cast<const uint8_t**>(s.frame->extended_data),
                                             s.frame->nb_samples);
                s.pcm.resize(at + static_cast<size_t>(std::max(made, 0)) * kAudioFormat.blockAlign());
            }
        }
        ff.av_frame_unref(s.frame);
    }
}

// Demuxes and decodes one packet; returns false only once the decoders have been drained, meaning
// nothing more will come.
bool CFfmpegPlayer::decodeMore()
{
    CState& s = *m_state;
    const CFfmpegApi& ff = s.ff;
    if (s.flushed)
        return false;
    if (s.demuxEnded) {
        // After the last packet, a null packet puts each decoder in drain mode so it hands over
        // the frames it still holds.
        for (int32_t index : { s.videoIndex, s.audioIndex }) {
            if (index < 0)
                continue;
            (void)ff.avcodec_send_packet(index == s.videoIndex ? s.video : s.audio, nullptr);
            receiveFrames(index);
        }
        s.flushed = true;
        return true;
    }
    // Any read failure, end of file or damage, is treated as the end of the stream.
    if (ff.av_read_frame(s.format, s.packet) < 0) {
        s.demuxEnded = true;
        return true;
    }
    const int32_t index = s.packet->stream_index;
    // Packets of streams not being played are just released.
    if (index >= 0 && (index == s.videoIndex || index == s.audioIndex)) {
        // A packet the decoder refuses is skipped; the next key frame recovers.
        (void)ff.avcodec_send_packet(index == s.videoIndex ? s.video : s.audio, s.packet);
        receiveFrames(index);
    }
    ff.av_packet_unref(s.packet);
    return true;
}

void CFfmpegPlayer::showFrame()
{
    CState& s = *m_state;
    const CFfmpegApi& ff = s.ff;
    // Converts the front queued picture to BGRA and copies it into the surface row by row, since
    // the surface's rows may be laid out differently from the packed buffer.
    AVFrame* picture = s.pictures.front().second;
    const int width = s.video->width;
    const int height = s.video->height;
    if (picture->width != width || picture->height != height)
        return; // a size change mid-stream: the last good picture stays
    // The scaling context is reused while the size and pixel format stay the same.
    s.sws = ff.sws_getCachedContext(s.sws, width, height, static_cast<AVPixelFormat>(picture->format), width, height,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.sws)
        return;
    s.bgra.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* planes[1] = { s.bgra.data() };
    const int strides[1] = { width * 4 };
    if (ff.sws_scale(s.sws, picture->data, picture->linesize, 0, height, planes, strides) != height)
        return;
    s.surface->lock();
    for (int y = 0; y < height; ++y)
        if (uint8_t* row = s.surface->getRow(y))
            std::memcpy(row, s.bgra.data() + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    s.hasPicture = true;
    ++m_shown;
}

// Moves as much pending sound as fits into the ring at the write offset, writes silence beyond it,
// and starts the ring once anything has been written. With ending set, the ring is not started.
void CFfmpegPlayer::writeAudio(bool ending)
{
    CState& s = *m_state;
    if (!s.ring) {
        s.pcm.clear();
        return;
    }
    host::IAudioBuffer& ring = *s.ring;
    const uint32_t size = ring.size();
    updatePlayed();
    // Behind the cursor: the sound goes on from where it plays now.
    if (s.played > s.written)
        s.written = s.played;
    const uint32_t align = kAudioFormat.blockAlign();
    // One block is kept free so the write position never catches up with the play cursor; count is
    // rounded down to whole blocks.
    const uint64_t space = size - (s.written - s.played) - align;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(space, s.pcm.size()) / align * align);
    // writeAudioBuffer returning false means the data went in; only then does written advance and
    // pcm lose those bytes.
    if (count > 0 && !host::writeAudioBuffer(ring, static_cast<uint32_t>(s.written % size), s.pcm.data(), count)) {
        s.written += count;
        s.pcm.erase(s.pcm.begin(), s.pcm.begin() + count);
    }
    // Silence after the sound, so a late refill or the end plays nothing
    // old from the ring.
    const uint64_t free = size - (s.written - s.played) - align;
    // Up to a quarter second of silence is written past the sound without advancing written, so
    // later sound overwrites it.
    const uint32_t guard = static_cast<uint32_t>(std::min<uint64_t>(free, kAudioFormat.bytesPerSecond() / 4) / align * align);
    if (guard > 0) {
        static const std::vector<uint8_t> silence(kAudioFormat.bytesPerSecond() / 4, 0);
        (void)host::writeAudioBuffer(ring, static_cast<uint32_t>(s.written % size), silence.data(), guard);
    }
    if (!ring.isPlaying() && s.written > 0 && !ending)
        (void)ring.play(true);
}

// Adds how far the device's play cursor moved since the last call; it only counts while the ring
// is playing and the position query succeeds.
void CFfmpegPlayer::updatePlayed()
{
    CState& s = *m_state;
    if (!s.ring || !s.ring->isPlaying())
        return;
    uint32_t play = 0;
    uint32_t write = 0;
    if (s.ring->getCurrentPosition(play, write))
        return;
    const uint32_t size = s.ring->size();
    // The distance wraps around the ring; with a ring of 176400 bytes, lastPlay 170000 and play
    // 5000 give (5000 + 176400 - 170000) % 176400 = 11400 bytes.
    s.played += (play + size - s.lastPlay) % size;
    s.lastPlay = play;
}

// Milliseconds into the video. While the sound plays, what has been heard
// sets the time (the device's clock, not the frame clock, so pictures follow
// the sound however the two drift); between cursor moves, and before the
// sound starts or after it ends, the frame clock carries it on.
double CFfmpegPlayer::videoTime(uint32_t now)
{
    CState& s = *m_state;
    // Unsigned subtraction keeps the difference right across a wrap of the millisecond clock.
    const double frameTime = static_cast<double>(now - s.start);
    updatePlayed();
    const bool sounding = s.audioIndex >= 0 && s.ring && s.ring->isPlaying() && s.played < s.written;
    // The sound clock resets only when the cursor has moved, so time advances smoothly between
    // coarse cursor updates.
    if (sounding && s.played != s.clockPlayed) {
        s.clockPlayed = s.played;
        s.clockMs = static_cast<double>(s.played) * 1000.0 / kAudioFormat.bytesPerSecond();
        s.clockSeen = now;
        s.soundClock = true;
    }
    if (!s.soundClock)
        return frameTime;
    // Once the sound has set the clock it keeps doing so, extrapolating from the last cursor move
    // even after the sound stops.
    return s.clockMs + static_cast<double>(now - s.clockSeen);
}

// Called once per frame by the owner; it does nothing after playback has ended and stop has
// cleared the state.
void CFfmpegPlayer::advance()
{
    if (!m_state)
        return;
    CState& s = *m_state;
    const CFfmpegApi& ff = s.ff;
    const uint32_t now = m_clock();
    // The frame clock starts at the first advance, not at play, so loading time does not count as
    // playing time.
    if (!s.started) {
        s.started = true;
        s.start = now;
    }
    const double elapsed = videoTime(now);
    // Sound is decoded to kAudioLeadMs past the present; at 176400 bytes a second, 1000 ms elapsed
    // gives a target of 1250 * 176.4 = 220500 bytes.
    const uint64_t audioTarget
        = static_cast<uint64_t>((elapsed + kAudioLeadMs) * kAudioFormat.bytesPerSecond() / 1000.0);
    for (int packets = 0; packets < kMaxPacketsPerAdvance; ++packets) {
        // A picture is needed until the queue holds one later than now; sound is needed until
        // written and pending bytes reach the target.
        const bool needPicture = s.videoIndex >= 0 && (s.pictures.empty() || s.pictures.back().first <= elapsed);
        const bool needSound = s.audioIndex >= 0 && s.written + s.pcm.size() < audioTarget
                               && s.pictures.size() < kMaxQueuedPictures;
        if ((!needPicture && !needSound) || !decodeMore())
            break;
    }
    // The latest due picture shows; those before it are dropped.
    bool due = false;
    // Only the latest due picture is shown; with pictures at 0, 40 and 80 ms and 85 ms elapsed,
    // the 0 and 40 ones are dropped and 80 is shown.
    while (s.pictures.size() > 1 && s.pictures[1].first <= elapsed) {
        ff.av_frame_free(&s.pictures.front().second);
        s.pictures.pop_front();
        ++m_dropped;
    }
    if (!s.pictures.empty() && s.pictures.front().first <= elapsed) {
        due = true;
        // The shown picture stays up for one frame duration, so the video does not end before its
        // last picture has had its time.
        s.endOfPicture = s.pictures.front().first + s.frameDuration;
        showFrame();
        ff.av_frame_free(&s.pictures.front().second);
        s.pictures.pop_front();
    }
    (void)due;
    writeAudio(false);
    // Playback ends only when decoding is drained, every picture has been shown for its full
    // duration, and all written sound has been heard.
    const bool picturesDone = s.videoIndex < 0 || (s.pictures.empty() && elapsed >= s.endOfPicture);
    const bool soundDone = s.audioIndex < 0 || (s.pcm.empty() && s.played >= s.written);
    if (s.flushed && picturesDone && soundDone)
        stop();
}

// Returns false without a player or renderer; otherwise each frame is cleared to the renderer's
// clear colour before the picture is drawn.
bool CFfmpegPlayer::render()
{
    if (!m_state || !m_renderer)
        return false;
    CState& s = *m_state;
    (void)m_renderer->beginFrame();
    m_renderer->clear();
    if (s.hasPicture && s.surface) {
        // Placed again each frame, so a window that changes size is followed.
        const CVideoPlacement place = placeVideo(s.surface->getWidth(), s.surface->getHeight(),
                                                 m_renderer->getWidth(), m_renderer->getHeight());
        CLayerDrawState state;
        // Scales surface pixels to the placed size and moves them to the placed corner, so the
        // picture fills the area placeVideo computed.
        state.world = CMatrix2D(static_cast<float>(place.width) / static_cast<float>(s.surface->getWidth()), 0.0f,
                                static_cast<float>(place.x), 0.0f,
                                static_cast<float>(place.height) / static_cast<float>(s.surface->getHeight()),
                                static_cast<float>(place.y));
        state.changeFlags = CHANGE_CONTENT;
        m_renderer->drawLayer(*s.surface, nullptr, state);
    }
    m_renderer->endFrame();
    return true;
}

} // namespace velnora
