/*
 * Implements the httpget and httppost tags on top of one CHttpSocket. httpPost() builds a form or
 * multipart body, and both tags go through begin(), which checks the file name, enters the HTTP
 * wait and starts the request. isFinished() polls from the frame after the tag. deliver() or
 * deliverFailure() writes into the tag's variables, and the next call releases the socket, keeping
 * a completed open one in m_idle.
 */
#include "net/tags/velnora_http.h"

#include "base/encoding.h"
#include "script/game_files.h"
#include "fs/file.h"
#include "fs/file_factory.h"
#include "host/clock.h"
#include "tag/tag_context.h"

#include <chrono>

namespace velnora {

namespace {

constexpr const char* kBadUrl = "ドメインが見つからないか、不正なURLです";
constexpr const char* kConnectFailed = "サーバとの通信に失敗しました";
constexpr const char* kReceiveFailed = "サーバからの受信に失敗しました";

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool isConfinedName(const std::string& name)
{
    // Absolute names are refused: a leading slash or backslash, or a drive letter as in "C:x".
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    // Using "<=" lets the loop see the empty part after a trailing separator. "logs/out.txt"
    // passes, "a\..\b" fails, and "..x" is an ordinary part.
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return name.find('\0') == std::string::npos;
}

CVelnoraHttp::CVelnoraHttp(host::INetwork& network, host::IClock& clock, std::shared_ptr<CFileFactory> files)
    : m_network(network)
    , m_clock(clock)
    , m_files(std::move(files))
{
}

std::string CVelnoraHttp::multipartBody(const std::vector<CPart>& parts, const std::string& boundary)
{
    std::string body;
    for (const CPart& part : parts) {
        // Each part opens with "--" and the boundary, and the last boundary gets a trailing "--".
        // Names, file names and content are written as given.
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
        if (part.isFile)
            body += "; filename=\"" + part.fileName + "\"";
        body += "\r\n";
        if (!part.contentType.empty())
            body += "Content-Type: " + part.contentType + "\r\n";
        body += "\r\n";
        body += part.content;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

std::shared_ptr<CHttpSocket> CVelnoraHttp::socket()
{
    // A kept connection is reused, but its extra headers, output file and download limit are reset
    // so nothing from the last request carries over.
    std::shared_ptr<CHttpSocket> socket = m_idle ? std::move(m_idle) : std::make_shared<CHttpSocket>(m_network);
    m_idle.reset();
    socket->extraHeaders().clear();
    socket->setOutputFile({});
    socket->setDownloadLimit(m_downloadLimit);
    return socket;
}

void CVelnoraHttp::httpGet(const CScriptBlock& block)
{
    begin(block, false, {}, {});
}

void CVelnoraHttp::httpPost(const CScriptBlock& block)
{
    if (m_engine->isDebugSkipping())
        return;
    std::vector<CPart> parts;
    bool anyFile = false;
    // Parameters are read from key0 up to the first missing keyN, and valueN wins over fileN. A
    // missing file, or a key with neither, reports an error and starts no request.
    for (int index = 0;; ++index) {
        const std::string n = std::to_string(index);
        if (!block.has("key" + n))
            break;
        CPart part;
        part.name = block.param("key" + n);
        if (block.has("value" + n)) {
            part.content = block.param("value" + n);
        } else if (block.has("file" + n)) {
            std::optional<std::string> bytes = readGameFile(m_files->context(), block.param("file" + n));
            if (!bytes) {
                m_engine->reportAt(1, block, "%sパラメータで指定されたファイルが見つかりません。", ("file" + n).c_str());
                return;
            }
            part.isFile = true;
            part.fileName = baseName(block.param("file" + n));
            part.content = std::move(*bytes);
            anyFile = true;
        } else {
            m_engine->reportAt(1, block, "%sパラメータに対応する %sパラメータまたは %sパラメータがありません。",
                              ("key" + n).c_str(), ("value" + n).c_str(), ("file" + n).c_str());
            return;
        }
        parts.push_back(std::move(part));
    }
    if (anyFile) {
        // the time in seconds: two requests in the same second share it
        const std::string boundary = std::to_string(m_clock.unixTime());
        begin(block, true, multipartBody(parts, boundary), "multipart/form-data; boundary=" + boundary);
        return;
    }
    // Without files the pairs are joined with "&" as they stand. For example, key0=a, value0=1,
    // key1=b, value1=2 gives "a=1&b=2".
    std::string body;
    for (const CPart& part : parts) {
        if (!body.empty())
            body += '&';
        body += part.name + "=" + part.content;
    }
    begin(block, true, body, "application/x-www-form-urlencoded");
}

void CVelnoraHttp::begin(const CScriptBlock& block, bool post, const std::string& body,
                         const std::string& contentType)
{
    if (m_engine->isDebugSkipping())
        return;
    const std::string fileName = block.param("filename");
    if (!fileName.empty() && !isConfinedName(fileName)) {
        m_engine->reportAt(1, block, "filenameパラメータのファイル名は使えません: %s", fileName.c_str());
        return;
    }
    // Once the engine has ended, the request still starts but no wait is entered. Otherwise
    // s.http.cancel is reset to 0 for the new wait.
    if (m_engine->status() != STATUS_ENDED) {
        m_engine->enterStatusDirectly(STATUS_HTTP);
        m_engine->variables().setInt("s.http.cancel", 0);
    }
    m_block = block;
    m_delivered = false;
    m_startedAt = m_engine->now();
    m_socket = socket();
    for (int index = 0;; ++index) {
        const std::string n = std::to_string(index);
        if (!block.has("header_key" + n) || !block.has("header_value" + n))
            break;
        m_socket->extraHeaders()[block.param("header_key" + n)] = block.param("header_value" + n);
    }
    if (post)
        m_socket->extraHeaders()["Content-Type"] = contentType;
    m_socket->setOutputFile(fileName);
    const bool failed = post ? m_socket->post(block.param("url"), body) : m_socket->get(block.param("url"));
    // get and post return true when the request could not be started, and the failure is delivered
    // at once with code -1.
    if (failed)
        deliverFailure(-1, kBadUrl);
}

void CVelnoraHttp::deliverFailure(int32_t code, const char* message)
{
    std::string text = engineText(message, processEncodingFallback());
    // The socket's error code and detail follow the message in parentheses. The TLS error text is
    // added only for connection failures.
    text += " (" + std::to_string(m_socket->errorCode()) + "," + std::to_string(m_socket->errorDetail()) + ")";
    if (code == -2 && m_socket->isTls() && !m_socket->errorText().empty())
        text += " " + m_socket->errorText();
    if (!m_socket->errorText().empty())
        m_engine->reportAt(3, m_block, "http: %s", m_socket->errorText().c_str());
    if (m_block.has("varname_code"))
        m_engine->variables().setInt(m_block.param("varname_code"), code);
    if (m_block.has("varname_data"))
        m_engine->variables().setString(m_block.param("varname_data"), text);
    m_delivered = true;
}

void CVelnoraHttp::deliver()
{
    // A pending socket delivers nothing yet. Connection failure gives code -2 and receive failure
    // gives -3.
    switch (m_socket->result()) {
    case CHttpSocket::RESULT_PENDING:
        return;
    case CHttpSocket::RESULT_CONNECT_FAILED:
        return deliverFailure(-2, kConnectFailed);
    case CHttpSocket::RESULT_RECEIVE_FAILED:
        return deliverFailure(-3, kReceiveFailed);
    case CHttpSocket::RESULT_DONE:
        break;
    }
    if (m_block.has("varname_code"))
        m_engine->variables().setInt(m_block.param("varname_code"), m_socket->status());
    if (m_block.has("varname_data")) {
        const std::string& body = m_socket->body();
        // the text ends at the body's first zero byte
        m_engine->variables().setString(m_block.param("varname_data"), body.substr(0, body.find('\0')));
    }
    m_delivered = true;
}

bool CVelnoraHttp::isFinished()
{
    if (!m_socket)
        return true;
    // A delivered result ends the wait on the call after delivery, so the scenario goes on one
    // poll later. Only an open socket that completed is kept for the next request.
    if (m_delivered) {
        if (m_socket->isOpen() && m_socket->result() == CHttpSocket::RESULT_DONE)
            m_idle = std::move(m_socket);
        m_socket.reset();
        m_delivered = false;
        return true;
    }
    // not in the frame of the tag: how fast the server is must not decide
    // which frame sees the reply
    if (m_engine->now() == m_startedAt)
        return false;
    if (m_socket->poll() != CHttpSocket::RESULT_PENDING)
        deliver();
    return false;
}

void CVelnoraHttp::cancel()
{
    m_socket.reset();
    m_delivered = false;
}

void CVelnoraHttp::waitForResult(uint32_t milliseconds)
{
    if (!isBusy())
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Polls until a result arrives or the time runs out, waiting at most 50 milliseconds at a
    // time. Nothing is delivered here; that is left to isFinished().
    while (m_socket->poll() == CHttpSocket::RESULT_PENDING) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        m_socket->wait(static_cast<uint32_t>(std::min<int64_t>(left, 50)));
    }
}

void registerHttpTags(ITagContext& engine, const std::shared_ptr<CVelnoraHttp>& http)
{
    http->attach(engine);
    // The lambdas hold the shared pointer, so the object lives as long as the registered tags.
    engine.registry().add("httpget", [http](CScriptBlock& block, bool) { http->httpGet(block); });
    engine.registry().add("httppost", [http](CScriptBlock& block, bool) { http->httpPost(block); });
}

} // namespace velnora
