#pragma once
// The unison tag: keeps one save file in step with a copy on a web server
// (ask the server's time, then download the newer copy or upload ours). The
// exchange is synchronous; a server silent for longer than the time-out
// fails it instead of holding the game for ever. The password is sent to the
// server only: no log line or failure text carries it.
#include <cstdint>
#include <memory>
#include <string>

namespace velnora {

class ITagContext;
class CFileContext;
namespace host {
class IClock;
class INetwork;
} // namespace host

class CCloudSync {
public:
    struct CRequest {
        std::string server;
        std::string appName;
        std::string id;
        std::string pass;
        std::string file; // relative to the save folder
    };

    // `saveFolder` is where the file lives (the current folder for it).
    CCloudSync(host::INetwork& network, host::IClock& clock, std::shared_ptr<CFileContext> files,
               uint32_t timeoutMilliseconds);

    // The empty text on success, else the failure text (engine encoding).
    std::string sync(const CRequest& request, const std::string& saveFolder);

private:
    host::INetwork& m_network;
    host::IClock& m_clock;
    std::shared_ptr<CFileContext> m_files;
    uint32_t m_timeout;
};

// Registers unison; the save folder is the setting "SaveDataPath".
void registerCloudSyncTag(ITagContext& engine, std::shared_ptr<CCloudSync> sync);

} // namespace velnora
