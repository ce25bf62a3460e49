#pragma once
// The debug server's actors: the routes /var, /var/NAME, /trace,
// /memory_layer, /font_cache/FILE, static files under the server root, and
// POST /lua/FUNCTION (from loopback peers only).
#include "net/debug/debug_target.h"
#include "net/server/http_actor.h"
#include "net/server/server_socket.h"

#include <memory>
#include <optional>
#include <string>

namespace velnora {

class CDebugActor : public CHttpActor {
public:
    CDebugActor(std::string peer, IDebugTarget& target, std::string serverRoot);

    // GET /var's body for these variables.
    static std::string variablesJson(const std::vector<std::pair<std::string, std::string>>& variables);
    // A request path as a game file name below `root`: percent-decoded,
    // "." and ".." resolved, "/" and a trailing "/" get "index.html";
    // nullopt when it would leave the root or holds a NUL.
    static std::optional<std::string> staticPath(const std::string& root, const std::string& path);

protected:
    void onGet(const std::string& path) override;
    void onPost(const std::string& path, const std::string& body) override;

private:
    void sendFile(const std::optional<std::string>& name);
    bool isLoopbackPeer() const;

    IDebugTarget& m_target;
    std::string m_serverRoot;
};

class CDebugActorFactory : public CActorFactory {
public:
    CDebugActorFactory(IDebugTarget& target, std::string serverRoot)
        : m_target(target)
        , m_serverRoot(std::move(serverRoot))
    {
    }
    std::unique_ptr<CActor> create(const std::string& peer) override
    {
        return std::make_unique<CDebugActor>(peer, m_target, m_serverRoot);
    }

private:
    IDebugTarget& m_target;
    std::string m_serverRoot;
};

} // namespace velnora
