#pragma once
// The debug server's actors: the routes /var, /var/NAME, /trace,
// /memory_layer, /font_cache/FILE, static files under the server root, and
// POST /lua/FUNCTION (from loopback peers only), and the browser debugger:
// its page under /velnora/ and its routes under /velnora/api/.
//
// Any web page in the player's browser can send requests here, so: a
// request whose Host line names another server (DNS rebinding) gets only an
// error; a POST from another origin (Origin, Sec-Fetch-Site) is refused; and
// POST /lua and the debugger's POSTs also need the run's token in the
// X-Velnora-Token header. No route hands the token out: other local users
// reach loopback too. The page gets it from the address the console shows
// (in the URL fragment, which never reaches the server) or from its author.
#include "net/debug/debug_target.h"
#include "net/server/http_actor.h"
#include "net/server/server_socket.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

namespace velnora {

// Who may use a debug server.
struct CDebugAccess {
    // What POST /lua must carry in X-Velnora-Token; empty refuses every POST /lua.
    std::string token;
    // The --debug-address the server listens on ("" = loopback): a Host line
    // may name it too; "*" (every address) admits any numeric address.
    std::string listenAddress;
};

class CDebugActor : public CHttpActor {
public:
    static constexpr const char* TOKEN_HEADER = "X-Velnora-Token";

    CDebugActor(std::string peer, IDebugTarget& target, std::string serverRoot, CDebugAccess access = {});

    // GET /var's body for these variables.
    static std::string variablesJson(const std::vector<std::pair<std::string, std::string>>& variables);
    // A request path as a game file name below `root`: percent-decoded,
    // "." and ".." resolved, "/" and a trailing "/" get "index.html";
    // nullopt when it would leave the root or holds a NUL.
    static std::optional<std::string> staticPath(const std::string& root, const std::string& path);
    // Whether a Host line names this server: 127.0.0.1, [::1] or localhost
    // with any port, or the listen address.
    static bool isOwnHost(const std::string& host, const std::string& listenAddress);

    void resume() override;

protected:
    void onGet(const std::string& path) override;
    void onPost(const std::string& path, const std::string& body) override;
    // Requests wait while a picture is being encoded, so answers keep their order.
    bool holdsRequests() const override { return m_picture.valid(); }

private:
    // Answers screen.png once its picture is ready; false while it is not.
    bool answerPicture();
    // The page and its API; false when the path is not theirs.
    bool debuggerGet(const std::string& path, const std::string& query);
    void debuggerPost(const std::string& path, const std::string& body);
    void sendJson(const std::string& body);
    // Answers 403 and returns true unless a loopback peer sent the token.
    bool refusedToken();

    void sendFile(const std::optional<std::string>& name);
    bool isLoopbackPeer() const;
    // The request's header, "" when absent.
    std::string header(const std::string& name) const;
    // Answers and returns true when the request may not go on.
    bool refusedHost();
    bool refusedPost();

    IDebugTarget& m_target;
    std::string m_serverRoot;
    CDebugAccess m_access;
    // GET /velnora/api/screen.png waiting for its picture, and what arrived meanwhile.
    std::shared_future<std::string> m_picture;
    bool m_pictureKeepAlive = true;
};

class CDebugActorFactory : public CActorFactory {
public:
    CDebugActorFactory(IDebugTarget& target, std::string serverRoot, CDebugAccess access = {})
        : m_target(target)
        , m_serverRoot(std::move(serverRoot))
        , m_access(std::move(access))
    {
    }
    std::unique_ptr<CActor> create(const std::string& peer) override
    {
        return std::make_unique<CDebugActor>(peer, m_target, m_serverRoot, m_access);
    }

private:
    IDebugTarget& m_target;
    std::string m_serverRoot;
    CDebugAccess m_access;
};

} // namespace velnora
