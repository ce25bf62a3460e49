/*
 * Serves the debug server's HTTP routes for one connection. onGet and onPost first check the Host
 * line; onPost also checks where a POST comes from. They then try the browser debugger's routes
 * (debuggerGet, debuggerPost) before the older /var, /trace, /memory_layer, /font_cache, /lua and
 * static-file routes. Every answer's data comes from the IDebugTarget. A screen.png request can
 * leave m_picture pending; while it does, holdsRequests keeps later requests waiting, and resume
 * polls for the picture. The anonymous helpers parse Host lines, query strings and paths without
 * throwing.
 */
#include "net/debug/debug_actor.h"

#include "net/debug/debug_json.h"
#include "net/debug/page_assets.h"

#include "base/atoi.h"
#include "base/encoding.h"
#include "base/path_parts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

namespace velnora {

namespace {

// "%41" becomes "A"; a '%' without two hex digits after it is copied as is, so "100%" and "%zz"
// pass through unchanged.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only css, jpg/jpeg and png get a type; any other extension, or none, gives "" and sendFile then
// sends no Content-Type.
std::string contentType(const std::string& name)
{
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "css")
        return "text/css";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "png")
        return "image/png";
    return {};
}

// The debugger page's own files.
std::string assetType(const std::string& name)
{
    if (name.ends_with(".js"))
        return "text/javascript; charset=UTF-8";
    if (name.ends_with(".css"))
        return "text/css; charset=UTF-8";
    return "text/html; charset=UTF-8";
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name of a Host line ("name", "name:port", "[v6]", "[v6]:port"),
// lower-cased; nullopt when it is not one. `bracketed` tells the IPv6 form.
std::optional<std::string> hostName(std::string_view host, bool& bracketed)
{
    // Without a colon the whole text is the name and the port stays empty. An unbracketed "::1"
    // splits at its first colon, leaves an empty name and is refused.
    std::string_view name = host;
    std::string_view port;
    bracketed = !host.empty() && host.front() == '[';
    if (bracketed) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        name = host.substr(1, close - 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        // An empty port after the colon ("host:") passes the digit check below.
        port = rest.empty() ? rest : rest.substr(1);
    } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    if (name.empty())
        return std::nullopt;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return lower(std::string(name));
}

bool isIpv4(const std::string& name)
{
    int parts = 0;
    size_t start = 0;
    // Runs until start passes the end, so a trailing dot still yields one more, empty part.
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            }) || std::stoi(part) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool isIpv6(const std::string& name)
{
    // A loose shape check: at least one colon and only hex digits, colons and dots. It does not
    // validate group counts.
    return name.find(':') != std::string::npos && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
}

// Compares without leaving the length of the common prefix in the timing.
bool sameSecret(std::string_view given, std::string_view secret)
{
    // An empty secret matches nothing, so an unset token refuses every caller.
    if (secret.empty() || given.size() != secret.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

// The value of NAME in a query "a=1&NAME=VALUE", percent-decoded.
std::string queryValue(const std::string& query, const std::string& name)
{
    size_t start = 0;
    // Only the first pair whose key matches is used; a missing key gives "".
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind(name + "=", 0) == 0) {
            std::string value = pair.substr(name.size() + 1);
            // '+' becomes a space before decoding, so an encoded "%2B" still ends as '+'.
            std::replace(value.begin(), value.end(), '+', ' ');
            return percentDecoded(value);
        }
        start = end + 1;
    }
    return {};
}

} // namespace

// The clock handed to CHttpActor calls the target through a reference, so the target must outlive
// the actor.
CDebugActor::CDebugActor(std::string peer, IDebugTarget& target, std::string serverRoot, CDebugAccess access)
    : CHttpActor(std::move(peer), [&target] { return target.unixTime(); })
    , m_target(target)
    , m_serverRoot(std::move(serverRoot))
    , m_access(std::move(access))
{
}

bool CDebugActor::isOwnHost(const std::string& host, const std::string& listenAddress)
{
    bool bracketed = false;
    const std::optional<std::string> name = hostName(host, bracketed);
    if (!name)
        return false;
    if ((*name == "127.0.0.1" && !bracketed) || (*name == "::1" && bracketed) || (*name == "localhost" && !bracketed))
        return true;
    std::string listen = lower(listenAddress);
    // "[::1]" as the listen address is compared as "::1".
    if (listen.size() >= 2 && listen.front() == '[' && listen.back() == ']')
        listen = listen.substr(1, listen.size() - 2);
    // Every address: any numeric one, never a name (which DNS could point here).
    if (listen == "*" || listen == "0.0.0.0" || listen == "::")
        return bracketed ? isIpv6(*name) : isIpv4(*name);
    return !listen.empty() && *name == listen && bracketed == (listen.find(':') != std::string::npos);
}

std::string CDebugActor::header(const std::string& name) const
{
    auto it = request().headers.find(name);
    return it == request().headers.end() ? std::string() : it->second;
}

bool CDebugActor::refusedHost()
{
    // A request with no Host line is refused too.
    if (request().headers.count("host") && isOwnHost(header("host"), m_access.listenAddress))
        return false;
    // The connection is not kept alive after a Host refusal.
    respond("403 Forbidden", "403 Forbidden", false);
    return true;
}

bool CDebugActor::refusedPost()
{
    // A browser says where a request comes from; a page elsewhere may not post here.
    const std::string site = lower(header("sec-fetch-site"));
    // "same-origin", "none" or no header at all count as local.
    bool foreign = site == "cross-site" || site == "same-site";
    if (request().headers.count("origin") && lower(header("origin")) != "http://" + lower(header("host")))
        foreign = true;
    if (!foreign)
        return false;
    respond("403 Forbidden", "403 Forbidden", keepAlive());
    return true;
}

std::string CDebugActor::variablesJson(const std::vector<std::pair<std::string, std::string>>& variables)
{
    // An empty list gives "{\n}\n". Names are written as given; only the values go through
    // escapeValueLines.
    std::string body = "{";
    bool first = true;
    for (const auto& [name, value] : variables) {
        if (!first)
            body += ',';
        first = false;
        body += "\n\t\"";
        body += name;
        body += "\": \"";
        body += escapeValueLines(value, processEncodingFallback());
        body += '"';
    }
    body += "\n}\n";
    return body;
}

std::optional<std::string> CDebugActor::staticPath(const std::string& root, const std::string& path)
{
    // The query is cut off before decoding, so an encoded "%3F" stays part of the name.
    std::string decoded = percentDecoded(path.substr(0, path.find('?')));
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    for (char& c : decoded)
        if (c == '\\')
            c = '/';
    // "" and "/docs/" become "index.html" and "/docs/index.html".
    if (decoded.empty() || decoded.back() == '/')
        decoded += "index.html";
    std::vector<std::string> parts;
    for (std::string& part : pathParts(decoded)) {
        if (part == "..") {
            // A ".." with nothing left to drop would climb above the root.
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        // ":alias" names reach folders the game registered elsewhere
        if (part.front() == ':')
            return std::nullopt;
        parts.push_back(std::move(part));
    }
    if (parts.empty())
        return std::nullopt;
    std::string name = root;
    // Trailing separators of the root are trimmed so the join puts one '/' between: root "game//"
    // with parts "a", "b.png" gives "game/a/b.png". An empty root gives a name with no leading
    // '/'.
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    for (const std::string& part : parts) {
        if (!name.empty())
            name += '/';
        name += part;
    }
    return name;
}

bool CDebugActor::isLoopbackPeer() const
{
    const std::string& address = peer();
    // Covers ::1, any 127.x address and IPv4-mapped 127.x addresses.
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

void CDebugActor::sendFile(const std::optional<std::string>& name)
{
    // A path staticPath refused (nullopt) and a file that does not open both answer 404.
    std::optional<std::string> bytes = name ? m_target.readFile(*name) : std::nullopt;
    if (!bytes) {
        respond("404", "404 Not Found", keepAlive());
        return;
    }
    const std::string type = contentType(*name);
    std::map<std::string, std::string> headers;
    if (!type.empty())
        headers["Content-Type"] = type;
    respondHeaders("200 OK", *bytes, keepAlive(), headers);
}

bool CDebugActor::answerPicture()
{
    // A zero-second wait only polls, so the actor never blocks here.
    if (m_picture.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    const std::string png = m_picture.get();
    // Clearing the future makes holdsRequests false, so held requests go on.
    m_picture = {};
    // m_pictureKeepAlive is the value saved when the request came in, since this answer may be
    // sent later.
    if (png.empty())
        respond("503 Service Unavailable", "no picture", m_pictureKeepAlive);
    else
        respondHeaders("200 OK", png, m_pictureKeepAlive, { { "Content-Type", "image/png" }, { "Cache-Control", "no-store" } });
    return true;
}

void CDebugActor::resume()
{
    // While the picture is pending, the base resume is skipped, so no later request is answered
    // before it.
    if (m_picture.valid() && !answerPicture())
        return;
    CHttpActor::resume();
}

bool CDebugActor::refusedToken()
{
    // Both conditions are needed: the token alone is refused from a non-loopback peer.
    if (isLoopbackPeer() && sameSecret(header("x-velnora-token"), m_access.token))
        return false;
    respond("403 Forbidden", "403 Forbidden", keepAlive());
    return true;
}

void CDebugActor::sendJson(const std::string& body)
{
    respondHeaders("200 OK", body, keepAlive(),
                   { { "Content-Type", "application/json" }, { "Cache-Control", "no-store" },
                     { "X-Content-Type-Options", "nosniff" } });
}

bool CDebugActor::debuggerGet(const std::string& path, const std::string& query)
{
    if (path == "/velnora") {
        respondHeaders("301 Moved Permanently", "", keepAlive(), { { "Location", "/velnora/" } });
        return true;
    }
    if (path.rfind("/velnora/", 0) != 0)
        return false;
    // Drops the 9 characters of "/velnora/"; "/velnora/" itself names "" and serves index.html.
    const std::string name = path.substr(9);
    if (name.rfind("api/", 0) != 0) {
        const CPageAsset* asset = findPageAsset(name.empty() ? "index.html" : name);
        if (!asset) {
            respond("404", "404 Not Found", keepAlive());
            return true;
        }
        // the page's scripts come only from here; nothing may frame it
        respondHeaders("200 OK", std::string(reinterpret_cast<const char*>(asset->data), asset->size), keepAlive(),
                       { { "Content-Type", assetType(asset->name) },
                         { "Content-Security-Policy", "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'" },
                         { "X-Content-Type-Options", "nosniff" } });
        return true;
    }
    // Drops "api/", leaving the route name, e.g. "state" or "screen.png".
    const std::string api = name.substr(4);
    if (api == "state") {
        const std::optional<CDebugState> state = m_target.state();
        if (state)
            sendJson(CDebugJson::state(*state));
        else
            respond("503 Service Unavailable", "no game", keepAlive());
    } else if (api == "layers") {
        sendJson(CDebugJson::layers(m_target.layers()));
    } else if (api == "vars") {
        sendJson(CDebugJson::variables(m_target.variables()));
    } else if (api == "log") {
        const std::string after = queryValue(query, "after");
        // A missing "after" means 0, all lines; text that is not a number also reads as 0 through
        // strtoull.
        sendJson(CDebugJson::log(m_target.log(after.empty() ? 0 : std::strtoull(after.c_str(), nullptr, 10))));
    } else if (api == "source") {
        const std::optional<std::string> text = m_target.scenarioText(queryValue(query, "file"));
        if (text)
            respondHeaders("200 OK", *text, keepAlive(),
                           { { "Content-Type", "text/plain; charset=UTF-8" }, { "X-Content-Type-Options", "nosniff" } });
        else
            respond("404", "404 Not Found", keepAlive());
    } else if (api == "screen.png") {
        // The keep-alive flag is saved now because answerPicture may run only after a later
        // resume.
        m_picture = m_target.screenPng();
        m_pictureKeepAlive = keepAlive();
        if (!m_picture.valid())
            respond("503 Service Unavailable", "no picture", keepAlive());
        else
            (void)answerPicture(); // else a later poll answers
    } else {
        respond("404", "404 Not Found", keepAlive());
    }
    return true;
}

void CDebugActor::debuggerPost(const std::string& path, const std::string& body)
{
    if (refusedToken())
        return;
    // Drops the 13 characters of "/velnora/api/", e.g. "/velnora/api/step" gives "step".
    const std::string api = path.substr(13);
    std::optional<IDebugTarget::CONTROL> control;
    if (api == "pause")
        control = IDebugTarget::CONTROL_PAUSE;
    else if (api == "step")
        control = IDebugTarget::CONTROL_STEP;
    else if (api == "continue")
        control = IDebugTarget::CONTROL_CONTINUE;
    if (control) {
        // control and setBreakpoint return true on failure, which is answered 503.
        if (m_target.control(*control))
            respond("503 Service Unavailable", "no game", keepAlive());
        else
            sendJson(R"({"ok":true})");
        return;
    }
    if (api == "breakpoint") {
        const std::optional<CDebugJson::CBreakpoint> point = CDebugJson::breakpoint(body);
        if (!point)
            respond("400 Bad Request", "a breakpoint is {\"file\": NAME, \"line\": N, \"on\": true|false}", keepAlive());
        else if (m_target.setBreakpoint(point->file, point->line, point->on))
            respond("503 Service Unavailable", "no game", keepAlive());
        else
            sendJson(R"({"ok":true})");
        return;
    }
    respond("404", "404 Not Found", keepAlive());
}

void CDebugActor::onGet(const std::string& path)
{
    if (refusedHost())
        return;
    // A value holding markup must never become a page.
    const std::map<std::string, std::string> plain = { { "Content-Type", "text/plain; charset=UTF-8" },
                                                        { "X-Content-Type-Options", "nosniff" } };
    // Routes compare the path without its query; only debuggerGet receives the query text, "" when
    // there is none.
    const std::string clean = path.substr(0, path.find('?'));
    const size_t mark = path.find('?');
    if (debuggerGet(clean, mark == std::string::npos ? std::string() : path.substr(mark + 1)))
        return;
    if (clean == "/var") {
        respondHeaders("200 OK", variablesJson(m_target.variables()), keepAlive(), plain);
    } else if (clean.rfind("/var/", 0) == 0) {
        // "/var/a%20b" asks for the variable "a b"; one that does not exist answers the text
        // "undefined".
        const std::string name = percentDecoded(clean.substr(5));
        respondHeaders("200 OK", m_target.variable(name).value_or("undefined"), keepAlive(), plain);
    } else if (clean == "/trace") {
        std::string body;
        for (const auto& [file, line] : m_target.trace())
            body += file + "(" + std::to_string(line) + "): \n";
        respond("200 OK", body, keepAlive());
    } else if (clean == "/memory_layer") {
        respond("200 OK", m_target.memoryLayer(), keepAlive());
    } else if (clean.rfind("/font_cache/", 0) == 0) {
        // The folder holds what the glyph cache has now.
        m_target.saveFontCache();
        // The path starting at "/font_cache/"'s closing slash is taken, so "/font_cache/x.png"
        // resolves to "_font_cache/x.png".
        sendFile(staticPath("_font_cache", clean.substr(11)));
    } else {
        sendFile(staticPath(m_serverRoot, clean));
    }
}

void CDebugActor::onPost(const std::string& path, const std::string& body)
{
    // The origin check runs only after the Host line is accepted, and covers every POST route.
    if (refusedHost() || refusedPost())
        return;
    if (path.rfind("/velnora/api/", 0) == 0) {
        // The query is cut off so the route name after "/velnora/api/" matches exactly.
        debuggerPost(path.substr(0, path.find('?')), body);
        return;
    }
    // An empty body is answered 200 with a message, before the route is checked.
    if (body.empty()) {
        respond("200 OK", "Invalid POST body.", keepAlive());
        return;
    }
    if (path.rfind("/lua/", 0) != 0) {
        respond("404", "404 Not Found", keepAlive());
        return;
    }
    // running code is for the developer's own machine only
    if (!isLoopbackPeer() || !sameSecret(header("x-velnora-token"), m_access.token)) {
        respond("403 Forbidden", "403 Forbidden", keepAlive());
        return;
    }
    respond("200 OK", m_target.runLua(body, percentDecoded(path.substr(5))), keepAlive());
}

} // namespace velnora
