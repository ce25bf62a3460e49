#include "net/debug/debug_actor.h"

#include "base/atoi.h"
#include "base/encoding.h"

#include <cctype>
#include <map>
#include <vector>

namespace velnora {

namespace {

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

} // namespace

CDebugActor::CDebugActor(std::string peer, IDebugTarget& target, std::string serverRoot)
    : CHttpActor(std::move(peer), [&target] { return target.unixTime(); })
    , m_target(target)
    , m_serverRoot(std::move(serverRoot))
{
}

std::string CDebugActor::variablesJson(const std::vector<std::pair<std::string, std::string>>& variables)
{
    std::string body = "{";
    bool first = true;
    for (const auto& [name, value] : variables) {
        if (!first)
            body += ',';
        first = false;
        body += "\n\t\"";
        body += name;
        body += "\": \"";
        body += escapeValueLines(value);
        body += '"';
    }
    body += "\n}\n";
    return body;
}

std::optional<std::string> CDebugActor::staticPath(const std::string& root, const std::string& path)
{
    std::string decoded = percentDecoded(path.substr(0, path.find('?')));
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    for (char& c : decoded)
        if (c == '\\')
            c = '/';
    if (decoded.empty() || decoded.back() == '/')
        decoded += "index.html";
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos)
            end = decoded.size();
        const std::string part = decoded.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        // ":alias" names reach folders the game registered elsewhere
        if (part.front() == ':')
            return std::nullopt;
        parts.push_back(part);
    }
    if (parts.empty())
        return std::nullopt;
    std::string name = root;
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
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

void CDebugActor::sendFile(const std::optional<std::string>& name)
{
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

void CDebugActor::onGet(const std::string& path)
{
    const std::string clean = path.substr(0, path.find('?'));
    if (clean == "/var") {
        respond("200 OK", variablesJson(m_target.variables()), keepAlive());
    } else if (clean.rfind("/var/", 0) == 0) {
        const std::string name = percentDecoded(clean.substr(5));
        respond("200 OK", m_target.variable(name).value_or("undefined"), keepAlive());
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
        sendFile(staticPath("_font_cache", clean.substr(11)));
    } else {
        sendFile(staticPath(m_serverRoot, clean));
    }
}

void CDebugActor::onPost(const std::string& path, const std::string& body)
{
    if (body.empty()) {
        respond("200 OK", "Invalid POST body.", keepAlive());
        return;
    }
    if (path.rfind("/lua/", 0) != 0) {
        respond("404", "404 Not Found", keepAlive());
        return;
    }
    // running code is for the developer's own machine only
    if (!isLoopbackPeer()) {
        respond("403 Forbidden", "403 Forbidden", keepAlive());
        return;
    }
    respond("200 OK", m_target.runLua(body, percentDecoded(path.substr(5))), keepAlive());
}

} // namespace velnora
