#pragma once
// A game file opened for reading by name. Base of the archive-aware classes.
// Each file belongs to one game through that game's file context.
#include "base/encoding.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace velnora {

class CFileContext;

class CFile {
public:
    enum ORIGIN : int {
        ORIGIN_START = 0,
        ORIGIN_CURRENT = 1,
        ORIGIN_END = 2,
    };

    // `context` holds the game's archives and folder listings; only files
    // that never open by name (memory files) go without one.
    explicit CFile(std::shared_ptr<CFileContext> context);
    virtual ~CFile();
    // A new object of this class in the same context; with `copy` it shares
    // this one's state, stream included.
    virtual std::shared_ptr<CFile> clone(bool copy) const;
    virtual ENCODING encoding() const;
    virtual void setEncoding(ENCODING encoding);
    // True on failure. Closes any open stream first.
    [[nodiscard]] virtual bool open(std::string_view name);
    virtual size_t read(void* buffer, size_t length);
    // 0 on success, -1 on failure or when closed.
    [[nodiscard]] virtual int seek(int64_t offset, int origin);
    // -1 when closed.
    virtual int64_t tell() const;
    // -1 when the length cannot be read; the position does not change.
    virtual int64_t size();
    // The run-time library result, -1 when already closed.
    [[nodiscard]] virtual int close();
    virtual const std::string& path() const;
    const std::shared_ptr<CFileContext>& context() const { return m_context; }

protected:
    // The stream and its position, shared between clones made with copy.
    struct SStream {
        std::FILE* file = nullptr;
        int64_t position = 0;
        ~SStream();
    };

    bool isOpen() const { return m_stream && m_stream->file; }
    // open() without asking the folder listing first, for files known to exist.
    [[nodiscard]] bool openKnown(std::string_view name);
    // Moves the stream to an absolute position; true on failure.
    [[nodiscard]] bool seekAbsolute(int64_t position);
    size_t readRaw(void* buffer, size_t length);
    int64_t streamLength();
    void adopt(std::FILE* file, std::string_view path);

    std::shared_ptr<CFileContext> m_context;
    ENCODING m_encoding;
    std::shared_ptr<SStream> m_stream;
    std::string m_path;
};

} // namespace velnora
