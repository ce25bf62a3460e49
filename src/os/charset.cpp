// Conversion runs in two iconv stages through native-endian UTF-32: decoding
// failures are then always about the input and encoding failures always about
// one whole character, so REPLACE knows exactly what to skip, and a stateful
// target (ISO-2022-JP) receives its "?" through the encoder in the right shift
// state.
#include "os/charset.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace velnora::os {

namespace {

constexpr size_t CODEPAGE_COUNT = 5;
constexpr size_t UNIT = 4; // bytes of one UTF-32 code unit

const char* iconvName(CODEPAGE page)
{
    switch (page) {
    case CODEPAGE::CP932: return "CP932";
    case CODEPAGE::EUCJP: return "EUC-JP";
    case CODEPAGE::ISO2022JP: return "ISO-2022-JP";
    case CODEPAGE::UTF8: return "UTF-8";
    case CODEPAGE::UTF16LE: return "UTF-16LE";
    }
    return "UTF-8";
}

const char* pivotName()
{
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

const iconv_t NO_DESCRIPTOR = reinterpret_cast<iconv_t>(-1);

// iconv descriptors are not thread-safe, so each thread keeps its own, opened
// on first use and closed when the thread ends.
class CDescriptorCache {
public:
    CDescriptorCache()
    {
        m_decoders.fill(NO_DESCRIPTOR);
        m_encoders.fill(NO_DESCRIPTOR);
    }
    ~CDescriptorCache()
    {
        for (iconv_t cd : m_decoders)
            if (cd != NO_DESCRIPTOR)
                iconv_close(cd);
        for (iconv_t cd : m_encoders)
            if (cd != NO_DESCRIPTOR)
                iconv_close(cd);
    }
    CDescriptorCache(const CDescriptorCache&) = delete;
    CDescriptorCache& operator=(const CDescriptorCache&) = delete;

    iconv_t decoder(CODEPAGE page) { return get(m_decoders, page, pivotName(), iconvName(page)); }
    iconv_t encoder(CODEPAGE page) { return get(m_encoders, page, iconvName(page), pivotName()); }

private:
    using TABLE = std::array<iconv_t, CODEPAGE_COUNT>;

    static iconv_t get(TABLE& table, CODEPAGE page, const char* to, const char* from)
    {
        iconv_t& cd = table[static_cast<size_t>(page)];
        if (cd == NO_DESCRIPTOR)
            cd = iconv_open(to, from);
        else
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        return cd;
    }

    TABLE m_decoders;
    TABLE m_encoders;
};

CDescriptorCache& descriptors()
{
    thread_local CDescriptorCache cache;
    return cache;
}

bool inRange(uint8_t byte, uint8_t low, uint8_t high)
{
    return byte >= low && byte <= high;
}

// Shift state of ISO-2022-JP input at `pos`: true while two-byte JIS X 0208 is
// selected. ESC never occurs inside a character, so a scan of the escapes is
// enough.
bool isoDoubleByteAt(std::string_view text, size_t pos)
{
    bool doubleByte = false;
    for (size_t i = 0; i + 2 < pos; ++i) {
        if (text[i] != '\x1b')
            continue;
        const char a = text[i + 1];
        const char b = text[i + 2];
        if (a == '(' && (b == 'B' || b == 'J'))
            doubleByte = false;
        else if (a == '$' && (b == '@' || b == 'B'))
            doubleByte = true;
    }
    return doubleByte;
}

// Bytes of the unconvertible input character at text[pos] that REPLACE skips.
size_t badCharLength(std::string_view text, size_t pos, CODEPAGE page)
{
    const size_t left = text.size() - pos;
    const auto at = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = at(0);
    switch (page) {
    case CODEPAGE::CP932:
        if ((inRange(lead, 0x81, 0x9F) || inRange(lead, 0xE0, 0xFC)) && left >= 2 &&
            (inRange(at(1), 0x40, 0x7E) || inRange(at(1), 0x80, 0xFC)))
            return 2;
        return 1;
    case CODEPAGE::EUCJP:
        if (lead == 0x8F && left >= 3 && inRange(at(1), 0xA1, 0xFE) && inRange(at(2), 0xA1, 0xFE))
            return 3;
        if ((lead == 0x8E || inRange(lead, 0xA1, 0xFE)) && left >= 2 && inRange(at(1), 0xA1, 0xFE))
            return 2;
        return 1;
    case CODEPAGE::ISO2022JP:
        if (inRange(lead, 0x21, 0x7E) && left >= 2 && isoDoubleByteAt(text, pos))
            return 2;
        return 1;
    case CODEPAGE::UTF8: {
        // A lead byte with the continuation bytes that follow it (up to its
        // length) is one bad character, truncated or not; any other byte alone.
        if (!inRange(lead, 0xC2, 0xF4))
            return 1;
        const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        size_t length = 1;
        while (length < left && length < expected && (at(length) & 0xC0) == 0x80)
            ++length;
        return length;
    }
    case CODEPAGE::UTF16LE:
        return left >= 2 ? 2 : left;
    }
    return 1;
}

// Calls iconv until it stops for a reason other than a full output buffer,
// growing `out` as needed; `used` counts the bytes written. A null `in` flushes
// the closing shift sequence. Returns 0 or the errno that stopped it.
int pump(iconv_t cd, char** in, size_t* inLeft, std::string& out, size_t& used)
{
    for (;;) {
        if (out.size() - used < 16)
            out.resize(out.size() * 2 + 64);
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t result = iconv(cd, in, inLeft, &dst, &dstLeft);
        const int error = errno;
        used = static_cast<size_t>(dst - out.data());
        if (result != static_cast<size_t>(-1))
            return 0;
        if (error != E2BIG)
            return error;
        out.resize(out.size() * 2 + 64);
    }
}

std::string pivotQuestionMark()
{
    const uint32_t mark = U'?';
    std::string unit(UNIT, '\0');
    for (size_t i = 0; i < UNIT; ++i) {
        const size_t shift = std::endian::native == std::endian::little ? i : UNIT - 1 - i;
        unit[i] = static_cast<char>((mark >> (8 * shift)) & 0xFF);
    }
    return unit;
}

// Source code page -> UTF-32. A bad or truncated input character becomes one
// pivot "?" under REPLACE.
bool decode(iconv_t cd, std::string_view text, CODEPAGE from, CONVERT mode, std::string& pivot)
{
    const std::string mark = pivotQuestionMark();
    pivot.resize(text.size() * UNIT + 64);
    size_t used = 0;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    for (;;) {
        const int error = pump(cd, &in, &inLeft, pivot, used);
        if (error == 0)
            break;
        if (mode == CONVERT::STRICT || (error != EILSEQ && error != EINVAL))
            return false;
        const size_t pos = text.size() - inLeft;
        const size_t length = error == EINVAL ? inLeft : badCharLength(text, pos, from);
        in += length;
        inLeft -= length;
        if (pivot.size() < used + UNIT)
            pivot.resize(used + UNIT + 64);
        pivot.replace(used, UNIT, mark);
        used += mark.size();
    }
    pivot.resize(used);
    return true;
}

// UTF-32 -> target code page. A character the target lacks becomes "?",
// passed through the encoder so a stateful target shifts back to ASCII first.
bool encode(iconv_t cd, std::string& pivot, CONVERT mode, std::string& out)
{
    std::string mark = pivotQuestionMark();
    out.resize(pivot.size() + 64);
    size_t used = 0;
    char* in = pivot.data();
    size_t inLeft = pivot.size();
    for (;;) {
        const int error = pump(cd, &in, &inLeft, out, used);
        if (error == 0)
            break;
        if (mode == CONVERT::STRICT || error != EILSEQ || inLeft < UNIT)
            return false;
        in += UNIT;
        inLeft -= UNIT;
        char* rep = mark.data();
        size_t repLeft = mark.size();
        if (pump(cd, &rep, &repLeft, out, used) != 0)
            return false;
    }
    if (pump(cd, nullptr, nullptr, out, used) != 0)
        return false;
    out.resize(used);
    return true;
}

} // namespace

std::optional<std::string> convert(std::string_view text, CODEPAGE from, CODEPAGE to, CONVERT mode)
{
    CDescriptorCache& cache = descriptors();
    const iconv_t decoder = cache.decoder(from);
    const iconv_t encoder = cache.encoder(to);
    if (decoder == NO_DESCRIPTOR || encoder == NO_DESCRIPTOR)
        return std::nullopt;
    std::string pivot;
    std::string out;
    if (!decode(decoder, text, from, mode, pivot) || !encode(encoder, pivot, mode, out))
        return std::nullopt;
    return out;
}

} // namespace velnora::os
