/*
 * Plays one sound stream through one device buffer. The sound is either decoded whole into a
 * buffer that the device plays once or loops, or streamed through a ring of two equal halves.
 * open() starts the factory's silent player, then sizes and creates the buffer. play() primes the
 * first half and starts the device. update(), called repeatedly, refills the half the play cursor
 * has left, notices when a one-shot sound has been fully heard, and then runs the finish callback.
 * A device failure closes the player, leaving it without a buffer and stopped.
 */
#include "sound/sound_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velnora {

namespace {

constexpr uint32_t WHOLE_READ_STEP = 1 << 16;

// 8-bit samples are unsigned, so their silence is the midpoint 0x80; wider samples are silent at
// 0.
uint8_t silenceByte(const host::SAudioFormat& format) { return format.bitsPerSample == 8 ? 0x80 : 0; }

int32_t attenuation(double ratio, double sign)
{
    return static_cast<int32_t>(std::floor(sign * 2000.0 * std::log10(ratio) + 0.5));
}

} // namespace

int64_t CSoundPlayer::CSilence::read(void* buffer, size_t bytes)
{
    std::memset(buffer, 0, bytes);
    return static_cast<int64_t>(bytes);
}

CSoundPlayer::CSoundPlayer(CSoundPlayerFactory& factory) : m_factory(factory) { }

CSoundPlayer::~CSoundPlayer() { close(); }

int32_t CSoundPlayer::volumeToHundredthsOfDecibel(int32_t volume)
{
    if (volume >= 1000)
        return 0;
    if (volume <= 0)
        return host::IAudioBuffer::VOLUME_MIN;
    return attenuation(volume / 1000.0, 1.0);
}

int32_t CSoundPlayer::panToHundredthsOfDecibel(int32_t pan)
{
    if (pan >= 1000)
        return host::IAudioBuffer::PAN_RIGHT;
    if (pan <= -1000)
        return host::IAudioBuffer::PAN_LEFT;
    // Example: pan -500 gives -602 and pan 500 gives 602, both from the ratio 0.5.
    if (pan < 0)
        return attenuation((pan + 1000) / 1000.0, 1.0);
    if (pan == 0)
        return 0;
    return attenuation((1000 - pan) / 1000.0, -1.0);
}

void CSoundPlayer::close()
{
    if (m_buffer)
        (void)m_buffer->stop(); // the buffer is released either way
    m_buffer.reset();
    m_stream.reset();
    m_playState = PLAY_STOPPED;
    m_whole = false;
    m_halfSize = 0;
    m_wholeBytes = 0;
    m_endCountdown = 0;
}

bool CSoundPlayer::open(std::shared_ptr<ISound> stream, int32_t bufferMs)
{
    // This is called before anything can fail, so even a failing first open starts the silent
    // player.
    m_factory.keepAlive();
    close();
    if (!stream)
        return true;
    m_format.channels = stream->getChannels();
    m_format.sampleRate = stream->getSampleRate();
    m_format.bitsPerSample = stream->getBitsPerSample();
    if (!m_format.valid() || m_factory.device().setOutputFormat(m_format))
        return true;
    m_stream = std::move(stream);
    const uint32_t perSecond = m_format.bytesPerSecond();
    const uint32_t align = m_format.blockAlign();
    // Example at 176400 bytes per second with 4-byte blocks: bufferMs 250 gives 44100 bytes per
    // half, and any value below 1, including -1, gives 352800. A bufferMs of -1 takes this ring
    // when the stream has a loop part. The half is then cut to whole blocks and kept between one
    // block and half the device's largest buffer.
    uint64_t half = bufferMs < 1 ? uint64_t(perSecond) * 2 : uint64_t(perSecond) * uint32_t(bufferMs) / 1000;
    half = std::clamp<uint64_t>(half / align * align, align, host::IAudioDevice::BUFFER_SIZE_MAX / 2 / align * align);
    // A whole buffer loops all of itself; an intro with a loop body needs the
    // ring, which repeats only the body.
    const bool failed = bufferMs == -1 && m_stream->getLoopPartSize() == 0 ? openWhole()
                                                                           : createRing(static_cast<uint32_t>(half));
    if (failed) {
        close();
        return true;
    }
    applyVolume();
    applyPan();
    return false;
}

// Decodes the sound before sizing the buffer, so a stream that claims more
// than it holds never gets a buffer of the claimed size.
bool CSoundPlayer::openWhole()
{
    const uint64_t claimed = uint64_t(m_stream->getDataSize()) + m_stream->getLoopPartSize();
    const uint64_t limit = std::min<uint64_t>(claimed, host::IAudioDevice::BUFFER_SIZE_MAX);
    std::vector<uint8_t> pcm;
    // Reading stops at the limit or at a read of 0 bytes, and fails on a negative read; each pass
    // grows the vector by at most one step and shrinks it back to what was read.
    while (pcm.size() < limit) {
        const size_t at = pcm.size();
        pcm.resize(at + std::min<uint64_t>(WHOLE_READ_STEP, limit - at));
        const int64_t got = m_stream->read(pcm.data() + at, pcm.size() - at);
        if (got < 0)
            return true;
        pcm.resize(at + static_cast<size_t>(got));
        if (got == 0)
            break;
    }
    const uint32_t align = m_format.blockAlign();
    // The data is cut to whole blocks but never below one block, padding with silence: 10 bytes
    // with 4-byte blocks keep 8, and an empty stream gets 4 silent bytes.
    pcm.resize(std::max<size_t>(pcm.size() / align * align, align), silenceByte(m_format));
    m_buffer = m_factory.device().createBuffer(m_format, static_cast<uint32_t>(pcm.size()));
    if (!m_buffer || host::writeAudioBuffer(*m_buffer, 0, pcm.data(), static_cast<uint32_t>(pcm.size())))
        return true;
    m_whole = true;
    m_wholeBytes = static_cast<uint32_t>(pcm.size());
    return false;
}

bool CSoundPlayer::createRing(uint32_t halfSize)
{
    m_halfSize = halfSize;
    m_buffer = m_factory.device().createBuffer(m_format, halfSize * 2);
    return m_buffer == nullptr;
}

int64_t CSoundPlayer::fill(uint8_t* out, uint32_t bytes, bool loop)
{
    uint32_t done = 0;
    bool rewound = false;
    while (done < bytes) {
        const int64_t got = m_stream->read(out + done, bytes - done);
        if (got < 0)
            return -1;
        if (got > 0) {
            done += static_cast<uint32_t>(got);
            rewound = false;
            continue;
        }
        // An empty loop would rewind for ever.
        if (!loop || rewound)
            break;
        m_stream->rewind();
        rewound = true;
    }
    std::memset(out + done, silenceByte(m_format), bytes - done);
    return done;
}

bool CSoundPlayer::lockBuffer(uint32_t offset, uint32_t bytes, host::SAudioLock& lock)
{
    // A lock that succeeds returns at once; a failed one is retried once, and only when the buffer
    // was lost and restore() succeeds.
    if (!m_buffer->lock(offset, bytes, lock))
        return false;
    return !m_buffer->isLost() || m_buffer->restore() || m_buffer->lock(offset, bytes, lock);
}

// Two pieces at most: a locked range of the ring may wrap.
bool CSoundPlayer::fillRange(uint32_t offset, uint32_t bytes, bool& shortRead)
{
    host::SAudioLock lock;
    if (lockBuffer(offset, bytes, lock))
        return true;
    const bool loop = m_playState == PLAY_LOOP;
    int64_t got = fill(lock.first, lock.firstSize, loop);
    shortRead = got >= 0 && got < lock.firstSize;
    if (got >= 0 && lock.second) {
        const int64_t more = shortRead ? 0 : fill(lock.second, lock.secondSize, loop);
        if (shortRead)
            std::memset(lock.second, silenceByte(m_format), lock.secondSize);
        shortRead = shortRead || (more >= 0 && more < lock.secondSize);
        got = more < 0 ? -1 : got;
    }
    const bool unlockFailed = m_buffer->unlock(lock);
    // A read error is not a device failure: the player stops and false comes back, so callers tell
    // the two apart by PLAY_STOPPED.
    if (got < 0) {
        stop(); // a read error ends the sound
        return false;
    }
    return unlockFailed;
}

bool CSoundPlayer::play(bool loop)
{
    if (!m_buffer || !m_stream)
        return true;
    if (m_buffer->stop() || m_buffer->setCurrentPosition(0)) {
        close();
        return true;
    }
    m_playState = loop ? PLAY_LOOP : PLAY_ONCE;
    m_endCountdown = 0;
    if (!m_whole) {
        m_stream->rewind();
        bool shortRead = false;
        if (fillRange(0, m_halfSize, shortRead)) {
            close();
            return true;
        }
        if (m_playState == PLAY_STOPPED)
            return true; // the stream failed to read
        if (shortRead)
            m_endCountdown = 2;
    }
    // The ring always loops on the device so its halves keep cycling; a whole buffer loops only
    // for a looping sound.
    if (m_buffer->play(loop || !m_whole)) {
        close();
        return true;
    }
    m_startTime = m_factory.now();
    // The second half is filled next, by the first update() while the first half plays.
    m_nextHalf = 1;
    return false;
}

void CSoundPlayer::stop()
{
    if (!m_buffer)
        return;
    if (m_buffer->stop() || m_buffer->setCurrentPosition(0)) {
        close();
        return;
    }
    m_playState = PLAY_STOPPED;
}

void CSoundPlayer::finish()
{
    stop();
    // The callback may end this player's life (a new sound in its channel).
    FINISH_CALLBACK callback = m_finish;
    if (callback)
        callback();
}

void CSoundPlayer::update()
{
    if (!m_buffer || m_playState == PLAY_STOPPED)
        return;
    if (m_whole) {
        if (m_playState == PLAY_ONCE && !m_buffer->isPlaying())
            finish();
        return;
    }
    uint32_t play = 0;
    uint32_t write = 0;
    if (m_buffer->getCurrentPosition(play, write)) {
        close();
        return;
    }
    // Example with 44100-byte halves: a cursor at 50000 lies in half 1, so with m_nextHalf at 0
    // the bytes from 0 to 44100 are refilled. While the cursor is still in the half due for
    // refill, nothing is done.
    const uint32_t playing = play < m_halfSize ? 0 : 1;
    if (playing == m_nextHalf)
        return;
    bool shortRead = false;
    if (fillRange(m_nextHalf * m_halfSize, m_halfSize, shortRead)) {
        close();
        return;
    }
    if (m_playState == PLAY_STOPPED)
        return;
    // The half just filled plays after the one now playing: the last sample
    // has been heard once the cursor has left the half that holds it, two
    // fills after the fill that wrote it.
    if (shortRead && m_playState == PLAY_ONCE) {
        // Trace: a sound ending in half 0 sets the count to 2. The fill of half 1 brings it to 1,
        // and the next fill of half 0, made once the cursor is in half 1, brings it to 0 and
        // finishes.
        if (m_endCountdown == 0) {
            m_endCountdown = 2;
        } else if (--m_endCountdown == 0) {
            finish();
            return;
        }
    }
    m_nextHalf ^= 1;
}

void CSoundPlayer::setVolume(int32_t volume)
{
    m_volume = std::clamp(volume, 0, 1000);
    applyVolume();
}

void CSoundPlayer::setPan(int32_t pan)
{
    m_pan = std::clamp(pan, -1000, 1000);
    applyPan();
}

void CSoundPlayer::applyVolume()
{
    if (m_buffer && m_buffer->setVolume(volumeToHundredthsOfDecibel(m_volume)))
        close();
}

void CSoundPlayer::applyPan()
{
    if (m_buffer && m_buffer->setPan(panToHundredthsOfDecibel(m_pan)))
        close();
}

CSoundPlayerFactory::CSoundPlayerFactory(host::IAudioDevice& device, host::IClock& clock)
    : m_device(device)
    , m_clock(clock)
{
}

CSoundPlayerFactory::~CSoundPlayerFactory() = default;

std::shared_ptr<ISoundPlayer> CSoundPlayerFactory::create() { return std::make_shared<CSoundPlayer>(*this); }

void CSoundPlayerFactory::keepAlive()
{
    if (m_keepAliveTried)
        return;
    // The flag is set before the silent player opens, since its open() calls keepAlive() again,
    // which must then return at once; a failure is never retried.
    m_keepAliveTried = true;
    auto player = std::make_unique<CSoundPlayer>(*this);
    // A bufferMs of 1 gives the smallest ring: 176 bytes per half at 176400 bytes per second.
    if (player->open(std::make_shared<CSoundPlayer::CSilence>(), 1) || player->play(true))
        return;
    m_keepAlive = std::move(player);
}

} // namespace velnora
