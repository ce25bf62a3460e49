/*
 * Presents one entry of a pre-rendered font file as a file of its own. openGlyph opens the
 * underlying file through the factory, reads the four-byte magic to choose a layout, turns the
 * code into a table index and reads that entry's start and size; read, seek, tell and size then
 * work inside that window. For rft3 files, whether codes are UTF-16 units is read from entry 0
 * once per file name and kept in a process-wide map.
 */
#include "font/rendered_font_file.h"

#include "base/ini.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace velnora {

namespace {

struct SRange {
    uint16_t low;
    uint16_t high;
};

// Bounds are inclusive and each table lists its ranges in index order: under rft0, 0x21 is entry 0
// and 0xA1 is entry 94, after the 94 codes of the first range.
constexpr std::array<SRange, 5> kRft0 { { { 0x21, 0x7E }, { 0xA1, 0xDF }, { 0x8141, 0x9FFC }, { 0xE040, 0xEAA4 },
                                          { 0xF040, 0xF9FC } } };
constexpr std::array<SRange, 5> kRft1 { { { 0x21, 0x7E }, { 0xA1, 0xDF }, { 0x8140, 0x9FFC }, { 0xE040, 0xEAA4 },
                                          { 0xF040, 0xF9FC } } };
// The rft3 layouts open with the lone code 0, the settings entry, so 0x21 is entry 1.
constexpr std::array<SRange, 6> kRft3Sjis { { { 0x00, 0x00 }, { 0x21, 0x7E }, { 0xA1, 0xDF }, { 0x8140, 0x9FFC },
                                              { 0xE040, 0xEAA4 }, { 0xF040, 0xF9FC } } };
constexpr std::array<SRange, 4> kRft3Utf8 { { { 0x00, 0x00 }, { 0x21, 0x7E }, { 0x80, 0xD7FF }, { 0xE000, 0xFFFF } } };

std::span<const SRange> ranges(CRenderedFontFile::LAYOUT layout)
{
    switch (layout) {
    case CRenderedFontFile::LAYOUT_RFT0: return kRft0;
    case CRenderedFontFile::LAYOUT_RFT1: return kRft1;
    case CRenderedFontFile::LAYOUT_RFT3_SJIS: return kRft3Sjis;
    case CRenderedFontFile::LAYOUT_RFT3_UTF8: return kRft3Utf8;
    }
    return {};
}

// The process-wide memory of which "rft3" files are UTF-8, by file name.
struct SCharsetMap {
    std::mutex mutex;
    std::map<std::string, bool> utf8;
};

SCharsetMap& charsetMap()
{
    static SCharsetMap instance;
    return instance;
}

uint32_t readU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The rest of the open entry, at most `limit` bytes.
std::string readRest(CFile& file, uint32_t limit)
{
    std::string text;
    char chunk[4096];
    // Stops at the limit or when a read returns nothing, which for an entry is its end.
    for (size_t n; text.size() < limit && (n = file.read(chunk, std::min<size_t>(sizeof chunk, limit - text.size()))) > 0;)
        text.append(chunk, n);
    return text;
}

} // namespace

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFileFactory> files)
    : CFile(files ? files->context() : nullptr)
    , m_files(std::move(files))
{
}

std::shared_ptr<CFile> CRenderedFontFile::clone(bool copy) const
{
    auto other = std::make_shared<CRenderedFontFile>(m_files);
    // A copy shares the underlying file; read seeks to its own position before each read, so the
    // two windows do not disturb each other. Without copy the clone has nothing open.
    if (copy)
        *other = *this;
    return other;
}

bool CRenderedFontFile::open(std::string_view) { return true; }

std::optional<uint32_t> CRenderedFontFile::entryIndex(LAYOUT layout, uint16_t code)
{
    uint32_t before = 0;
    for (const SRange& range : ranges(layout)) {
        if (range.low <= code && code <= range.high)
            return before + (code - range.low);
        before += uint32_t(range.high) - range.low + 1;
    }
    return std::nullopt;
}

void CRenderedFontFile::resetCharsetMap()
{
    std::lock_guard lock(charsetMap().mutex);
    charsetMap().utf8.clear();
}

bool CRenderedFontFile::openFile(std::string_view name)
{
    if (m_file && m_name == name)
        return false;
    (void)close(); // whatever was open goes; there may be nothing
    auto file = m_files ? m_files->create() : nullptr;
    if (!file)
        return true;
    // open returns true on failure: the bare name is tried first, then with ".rft" added.
    if (file->open(name) && file->open(std::string(name) + ".rft"))
        return true;
    m_file = std::move(file);
    m_name = std::string(name);
    m_path = m_name;
    return false;
}

std::optional<CRenderedFontFile::LAYOUT> CRenderedFontFile::readLayout(const std::string& name)
{
    char magic[4];
    if (m_file->seek(0, ORIGIN_START) != 0 || m_file->read(magic, 4) != 4)
        return std::nullopt;
    // m_rft2 is set on every magic read, so isColour follows the file opened last; rft2 takes the
    // rft1 layout.
    m_rft2 = std::memcmp(magic, "rft2", 4) == 0;
    if (std::memcmp(magic, "rft0", 4) == 0) {
        m_version = 0;
        return LAYOUT_RFT0;
    }
    if (std::memcmp(magic, "rft1", 4) == 0 || m_rft2) {
        m_version = 1;
        return LAYOUT_RFT1;
    }
    if (std::memcmp(magic, "rft3", 4) == 0) {
        m_version = 3;
        return isUtf8Font(name) ? LAYOUT_RFT3_UTF8 : LAYOUT_RFT3_SJIS;
    }
    return std::nullopt;
}

bool CRenderedFontFile::isUtf8Font(const std::string& name)
{
    {
        std::lock_guard lock(charsetMap().mutex);
        // The lock is dropped before reading entry 0, so two threads may both read a file and
        // store the same answer.
        if (auto found = charsetMap().utf8.find(name); found != charsetMap().utf8.end())
            return found->second;
    }
    // Entry 0 holds the settings in both rft3 layouts.
    bool utf8 = false;
    // Reading entry 0 moves the window; openGlyph opens the glyph's entry afterwards. A file whose
    // entry 0 does not open is remembered as Shift-JIS.
    if (!openEntry(0)) {
        CIni ini(encoding());
        ini.parse(readRest(*this, kMaxSettingsSize));
        utf8 = ini.getValue("FONT", "CHARSET") == "UTF-8";
    }
    std::lock_guard lock(charsetMap().mutex);
    charsetMap().utf8[name] = utf8;
    return utf8;
}

bool CRenderedFontFile::openEntry(uint32_t index)
{
    uint8_t pair[8];
    // The table starts after the four-byte magic, eight bytes per entry: entry 3 is at offset 28.
    const int64_t at = 4 + int64_t(8) * index;
    if (m_file->seek(at, ORIGIN_START) != 0 || m_file->read(pair, 8) != 8)
        return true;
    m_start = readU32(pair);
    m_size = readU32(pair + 4);
    // The window ends with the file: readers size their buffers by it.
    const int64_t length = m_file->size();
    if (length >= 0)
        m_size = static_cast<uint32_t>(std::clamp<int64_t>(length - m_start, 0, m_size));
    m_position = m_start; // reads seek there themselves
    return false;
}

bool CRenderedFontFile::openGlyph(std::string_view name, uint16_t code)
{
    if (openFile(name))
        return true;
    const auto layout = readLayout(m_name);
    if (!layout)
        return true;
    m_layout = *layout;
    const auto index = entryIndex(*layout, code);
    return !index || openEntry(*index);
}

size_t CRenderedFontFile::read(void* buffer, size_t length)
{
    const int64_t end = int64_t(m_start) + m_size;
    if (!m_file || m_position < m_start || m_position >= end)
        return 0;
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(int64_t(length), end - m_position));
    if (m_file->seek(m_position, ORIGIN_START) != 0)
        return 0;
    const size_t got = m_file->read(buffer, wanted);
    m_position += static_cast<int64_t>(got);
    return got;
}

int CRenderedFontFile::seek(int64_t offset, int origin)
{
    const int64_t start = m_start;
    const int64_t end = start + m_size;
    // Offsets are relative to the entry, and a target may equal the end but not pass it. Example:
    // start 100, size 50, seek(-10, ORIGIN_END) moves to 140 and tell then gives 40.
    const int64_t base = origin == ORIGIN_START ? start : origin == ORIGIN_CURRENT ? m_position : end;
    if (!m_file || origin < ORIGIN_START || origin > ORIGIN_END || offset < -end || offset > end)
        return -1;
    const int64_t target = base + offset;
    if (target < start || target > end)
        return -1;
    m_position = target;
    return 0;
}

int64_t CRenderedFontFile::tell() const
{
    if (!m_file || m_position < m_start || m_position > int64_t(m_start) + m_size)
        return -1;
    return m_position - m_start;
}

int64_t CRenderedFontFile::size() { return m_file ? int64_t(m_size) : -1; }

int CRenderedFontFile::close()
{
    if (!m_file)
        return -1;
    m_file.reset();
    // The window's start and size stay, but with no file, read, seek, tell and size fail.
    m_name.clear();
    return 0;
}

std::optional<std::string> readRenderedFontSettings(CRenderedFontFile& file, std::string_view name)
{
    // Code 0 lies only in the rft3 ranges, so other versions give nullopt.
    if (file.openGlyph(name, 0))
        return std::nullopt;
    return readRest(file, CRenderedFontFile::kMaxSettingsSize);
}

} // namespace velnora
