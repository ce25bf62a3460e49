#pragma once
// An actor that speaks HTTP/1.1: each complete request calls onGet or onPost;
// the answers follow the layout
// "HTTP/1.1 STATUS", "Date: ...", "Connection: ...", "Content-Length: ...",
// the extra headers ("Content-Type: text/html" unless one names it), an
// empty line and the body. A request it cannot take is answered with its
// 4xx status and the connection closes.
#include "net/server/actor.h"
#include "net/server/http_request.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace velnora {

class CHttpActor : public CActor {
public:
    // The calendar time (seconds since 1970) for the Date line.
    using CLOCK = std::function<int64_t()>;

    CHttpActor(std::string peer, CLOCK clock);
    void receive(const char* data, size_t length) override;
    void resume() override;
    size_t bufferedInput() const override { return m_parser.buffered(); }

    void respondOk(const std::string& body) { respond("200 OK", body, m_keepAlive); }
    void respondHeaders(const std::string& status, const std::string& body, bool keepAlive,
                        const std::map<std::string, std::string>& headers);
    void respond(const std::string& status, const std::string& body, bool keepAlive)
    {
        respondHeaders(status, body, keepAlive, {});
    }
    // The Date line's value for a time: "Mon, 01 Jan 2000 0:00:00 GMT".
    static std::string dateText(int64_t seconds);

protected:
    virtual void onGet(const std::string& path) = 0;
    virtual void onPost(const std::string& path, const std::string& body) = 0;

    const std::string& peer() const { return m_peer; }
    const CHttpRequest& request() const { return m_parser.request(); }
    // Whether the request asked to keep the connection open.
    bool keepAlive() const { return m_keepAlive; }
    // While true, further requests wait in the parser (an answer still being made).
    virtual bool holdsRequests() const { return false; }

private:
    void takeRequests();

    std::string m_peer;
    CLOCK m_clock;
    CHttpRequestParser m_parser;
    bool m_keepAlive = true;
};

} // namespace velnora
