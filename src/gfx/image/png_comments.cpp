// CPng: the "tEXt" comment reader and the writer.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "fs/file_system.h"
#include "gfx/image/png.h"

namespace velnora {

namespace {

constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

// Reads a four-byte big-endian value, the form PNG uses for chunk lengths.
uint32_t bigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) { }

// Output callback for encode; it appends to the vector passed to png_set_write_fn.
void writeData(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // The error is raised after the catch block, so libpng's longjmp never leaves from inside the
    // handler while the exception is still active.
    if (failed)
        png_error(png, "out of memory");
}

// Nothing to flush, because the bytes already sit in the vector.
void flushData(png_structp) { }

// Everything writeImage needs, handed over as one pointer so that the setjmp function keeps only
// trivial locals.
struct CPngWriteJob {
    const ISurface* surface = nullptr;
    png_text* texts = nullptr;
    int32_t textCount = 0;
    int32_t level = 6;
};

// True on failure. Only trivially destructible locals: libpng may longjmp here.
bool writeImage(png_structp png, png_infop info, const CPngWriteJob* job)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    const ISurface& s = *job->surface;
    const int32_t format = s.getFormat();
    // A8 is written as gray, X8R8G8B8 as RGB, and any other format as RGBA, all at 8 bits per
    // sample.
    const int colorType = format == ISurface::FORMAT_A8 ? PNG_COLOR_TYPE_GRAY
        : format == ISurface::FORMAT_X8R8G8B8         ? PNG_COLOR_TYPE_RGB
                                                      : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.getWidth()), static_cast<png_uint_32>(s.getHeight()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, job->level);
    // Set before png_write_info, so the text chunks come ahead of the image data.
    if (job->textCount > 0)
        png_set_text(png, info, job->texts, job->textCount);
    png_write_info(png, info);
    // Surface bytes are in B, G, R order. For X8R8G8B8 the fourth byte of each pixel is stripped
    // on write, so the filler value given is not used.
    png_set_bgr(png);
    if (format == ISurface::FORMAT_X8R8G8B8)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < s.getHeight(); ++y)
        png_write_row(png, s.getRow(y));
    png_write_end(png, nullptr);
    return false;
}

} // namespace

bool CPng::readComments(CFile& file, Comments& comments)
{
    uint8_t head[8];
    // The signature is compared here rather than by libpng, because the chunks are walked by hand.
    if (file.read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0)
        return true;
    const int64_t size = file.size();
    std::string body;
    for (;;) {
        // Each chunk header is a four-byte length and a four-byte type. Reaching the end of the
        // file before IEND counts as failure.
        if (file.read(head, 8) != 8)
            return true;
        const uint32_t length = bigEndian32(head);
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return false;
        if (std::memcmp(head + 4, "tEXt", 4) != 0) {
            // Skips the chunk data plus its four-byte CRC.
            if (file.seek(static_cast<int64_t>(length) + 4, CFile::ORIGIN_CURRENT) != 0)
                return true;
            continue;
        }
        // Never allocate more than the file still holds.
        if (length > kMaxTextChunk || (size >= 0 && static_cast<int64_t>(length) > size - file.tell()))
            return true;
        body.resize(length);
        // The trailing CRC is skipped without being checked.
        if (file.read(body.data(), length) != length || file.seek(4, CFile::ORIGIN_CURRENT) != 0)
            return true;
        // Keyword and text are split at the first zero byte; a body without one becomes a keyword
        // with empty text.
        const size_t zero = body.find('\0');
        if (zero == std::string::npos)
            comments[body] = std::string();
        else
            comments[body.substr(0, zero)] = body.substr(zero + 1);
    }
}

bool CPng::encode(const ISurface& surface, std::vector<uint8_t>& out, int32_t level, const Comments& comments)
{
    // A surface with no width or no row memory is refused before libpng is touched.
    if (surface.getWidth() <= 0 || !surface.getRow(0))
        return true;
    std::vector<png_text> texts;
    for (const auto& [keyword, text] : comments) {
        // PNG keywords must be 1 to 79 bytes long.
        if (keyword.empty() || keyword.size() > 79)
            return true; // libpng would refuse the chunk
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        // These structs point into the strings of comments, which outlive the writeImage call.
        t.key = const_cast<char*>(keyword.c_str());
        t.text = const_cast<char*>(text.c_str());
        t.text_length = text.size();
        texts.push_back(t);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return true;
    }
    // Cleared first; after a failure, out may hold a partial stream.
    out.clear();
    png_set_write_fn(png, &out, writeData, flushData);
    const CPngWriteJob job{ &surface, texts.data(), static_cast<int32_t>(texts.size()), level };
    const bool failed = writeImage(png, info, &job);
    // Frees both structs whether writeImage succeeded or failed.
    png_destroy_write_struct(&png, &info);
    return failed;
}

bool CPng::write(const ISurface& surface, std::FILE* file, int32_t level, const Comments& comments)
{
    std::vector<uint8_t> bytes;
    // The whole image is encoded into memory first, so a failed encode writes nothing to the file.
    if (!file || encode(surface, bytes, level, comments))
        return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size();
}

bool CPng::writeWithoutComments(const ISurface& surface, std::FILE* file, int32_t level)
{
    return write(surface, file, level, {});
}

bool CPng::writeFile(const ISurface& surface, std::string_view path, int32_t level, const Comments& comments)
{
    std::vector<uint8_t> bytes;
    if (encode(surface, bytes, level, comments))
        return true;
    std::FILE* stream = nullptr;
    if (createPathFile(path, &stream, processEncodingFallback()))
        return true;
    const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size();
    // The stream is closed even after a failed write, and a close error also counts as failure.
    return (std::fclose(stream) != 0) || failed;
}

} // namespace velnora
