/*
 * Opens game names read-only through the context's loose-name cache, falling back to a letter-case
 * match of the host path. The read position is tracked in a shared SStream, so clones made with
 * copy move together and only the last holder closes the stream. open and seekAbsolute return true
 * on failure.
 */
#include "fs/file.h"

#include "fs/host_path.h"
#include "fs/file_context.h"
#include "os/files.h"

namespace velnora {

CFile::SStream::~SStream()
{
    if (file)
        std::fclose(file);
}

CFile::CFile(std::shared_ptr<CFileContext> context)
    : m_context(std::move(context))
    , m_encoding(m_context ? m_context->encoding() : ENCODING_UTF8)
{
}

CFile::~CFile() = default;

std::shared_ptr<CFile> CFile::clone(bool copy) const
{
    return copy ? std::make_shared<CFile>(*this) : std::make_shared<CFile>(m_context);
}

ENCODING CFile::encoding() const { return m_encoding; }

void CFile::setEncoding(ENCODING encoding) { m_encoding = encoding; }

bool CFile::open(std::string_view name)
{
    (void)close(); // whatever was open goes; there may be nothing
    // A cached listing that rules the name out fails the open without trying the disk. open and
    // openKnown dereference m_context, so they need a file made with one.
    if (!m_context->looseNames().mayExist(hostPath(name, m_encoding)))
        return true;
    return openKnown(name);
}

bool CFile::openKnown(std::string_view name)
{
    (void)close(); // whatever was open goes; there may be nothing
    std::string host = hostPath(name, m_encoding);
    bool missing = false;
    std::FILE* file = os::openFile(host, "rb", &missing);
    // Only a miss reported as missing tries a letter-case match, and the second open is skipped
    // when the match is the path that just failed.
    if (!file && missing) {
        auto matched = m_context->looseNames().match(host);
        if (matched && *matched != host)
            file = os::openFile(*matched, "rb");
    }
    if (!file)
        return true;
    adopt(file, name);
    return false;
}

void CFile::adopt(std::FILE* file, std::string_view path)
{
    m_stream = std::make_shared<SStream>();
    m_stream->file = file;
    m_path = path;
}

size_t CFile::readRaw(void* buffer, size_t length)
{
    if (!isOpen() || length == 0)
        return 0;
    // The position grows by what fread delivered, so a short read at the end keeps tell() exact.
    size_t count = std::fread(buffer, 1, length, m_stream->file);
    m_stream->position += static_cast<int64_t>(count);
    return count;
}

size_t CFile::read(void* buffer, size_t length) { return readRaw(buffer, length); }

bool CFile::seekAbsolute(int64_t position)
{
    if (!isOpen() || position < 0)
        return true;
    if (std::fseek(m_stream->file, static_cast<long>(position), SEEK_SET) != 0)
        return true;
    m_stream->position = position;
    return false;
}

int CFile::seek(int64_t offset, int origin)
{
    if (!isOpen())
        return -1;
    int64_t target;
    switch (origin) {
    case ORIGIN_START:
        target = offset;
        break;
    case ORIGIN_CURRENT:
        // Relative to the tracked position: at 100, offset -20 targets 80; from the end of a
        // 500-byte file, offset -10 targets 490. Negative targets fail in seekAbsolute.
        target = m_stream->position + offset;
        break;
    case ORIGIN_END: {
        int64_t length = streamLength();
        if (length < 0)
            return -1;
        target = length + offset;
        break;
    }
    default:
        return -1;
    }
    return seekAbsolute(target) ? -1 : 0;
}

int64_t CFile::tell() const { return isOpen() ? m_stream->position : -1; }

int64_t CFile::streamLength()
{
    if (!isOpen() || std::fseek(m_stream->file, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(m_stream->file);
    // Returns to the tracked position, so size() leaves the reading place where it was.
    if (std::fseek(m_stream->file, static_cast<long>(m_stream->position), SEEK_SET) != 0)
        return -1;
    return length;
}

int64_t CFile::size() { return streamLength(); }

int CFile::close()
{
    if (!isOpen()) {
        m_stream.reset();
        m_path.clear();
        return -1;
    }
    int result = 0;
    // With clones sharing the stream, only the last holder closes it; the others just drop their
    // reference and get 0.
    if (m_stream.use_count() == 1) {
        result = std::fclose(m_stream->file);
        m_stream->file = nullptr;
    }
    m_stream.reset();
    m_path.clear();
    return result;
}

const std::string& CFile::path() const { return m_path; }

} // namespace velnora
