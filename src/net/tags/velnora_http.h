#pragma once
// The engine's one HTTP request at a time: the httpget and httppost tags
// start it and enter the HTTP wait (status 8); the engine polls it once per
// frame through isFinished(), which delivers the result into the tag's
// variables and, on the poll after that, lets the scenario go on.
#include "net/http_socket.h"
#include "script/script_block.h"
#include "tag/services.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

class ITagContext;
class CFileFactory;

namespace host {
class IClock;
class INetwork;
} // namespace host

class CVelnoraHttp : public IEngineHttp {
public:
    // Every object must outlive this one.
    CVelnoraHttp(host::INetwork& network, host::IClock& clock, std::shared_ptr<CFileFactory> files);
    // The engine the tags run in; before any tag runs.
    void attach(ITagContext& engine) { m_engine = &engine; }
    // The most bytes a body written to `filename` may have; 0: no limit.
    void setDownloadLimit(uint64_t bytes) { m_downloadLimit = bytes; }

    // The tags.
    void httpGet(const CScriptBlock& block);
    void httpPost(const CScriptBlock& block);

    bool isFinished() override;
    void cancel() override;

    // Whether a request is under way (not yet delivered).
    bool isBusy() const { return m_socket && !m_delivered; }
    // Headless runs: waits on the real clock until the request has a result
    // or `milliseconds` pass, so the frame it lands in does not depend on
    // how fast the server is.
    void waitForResult(uint32_t milliseconds);

    // The multipart body's fields, for tests and the cloud saves.
    struct CPart {
        std::string name;
        bool isFile = false;
        std::string fileName;
        std::string contentType; // a Content-Type line of its own when not empty
        std::string content;
    };
    static std::string multipartBody(const std::vector<CPart>& parts, const std::string& boundary);

private:
    // Enters the wait and starts the request; the socket is set up by `start`.
    void begin(const CScriptBlock& block, bool post, const std::string& body, const std::string& contentType);
    void deliver();
    void deliverFailure(int32_t code, const char* message);
    std::shared_ptr<CHttpSocket> socket();

    ITagContext* m_engine = nullptr;
    host::INetwork& m_network;
    host::IClock& m_clock;
    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CHttpSocket> m_socket;
    // A connection the last reply left open, for the next request to the same server.
    std::shared_ptr<CHttpSocket> m_idle;
    CScriptBlock m_block;
    bool m_delivered = false;
    uint32_t m_startedAt = 0; // the frame time of the tag
    uint64_t m_downloadLimit = CHttpSocket::DEFAULT_DOWNLOAD_LIMIT;
};

// Registers httpget and httppost (and attaches `http` to the engine).
void registerHttpTags(ITagContext& engine, const std::shared_ptr<CVelnoraHttp>& http);

// Whether an output file name stays inside the current folder: relative, no
// ".." component, no drive letter.
bool isConfinedName(const std::string& name);

} // namespace velnora
