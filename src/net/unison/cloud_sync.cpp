#include "net/unison/cloud_sync.h"

#include "base/encoding.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "host/clock.h"
#include "net/http_socket.h"
#include "net/tags/velnora_http.h"
#include "tag/tag_context.h"

#include <chrono>
#include <vector>

namespace velnora {

namespace {

constexpr const char* kCannotSend = "サーバへの接続に失敗しました";
constexpr const char* kTransferFailed = "サーバとの通信中に問題が発生しました";
constexpr const char* kBadInfo = "情報取得中にサーバが不正な応答を返しました";
constexpr const char* kCannotOpen = "指定されたファイルが開けません";
constexpr const char* kBadUpload = "アップロード中にサーバが不正な応答を返しました";

// A save file is small; a reply larger than this is not one.
constexpr size_t MAX_DOWNLOAD = size_t(64) * 1024 * 1024;

// The reply split at ",", stepping over multibyte characters.
std::vector<std::string> fields(const std::string& text, ENCODING encoding)
{
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size();) {
        const size_t length = charLength(text, i, encoding);
        if (length == 1 && text[i] == ',')
            out.emplace_back();
        else
            out.back().append(text, i, length);
        i += length;
    }
    return out;
}

int64_t decimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < (int64_t(1) << 52); ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

std::string joinPath(const std::string& folder, const std::string& file)
{
    if (folder.empty())
        return file;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + file;
    return folder + "/" + file;
}

// One request to the end: its result. Only silence ends it early: the
// time-out counts from the last moment the socket had something (bytes
// received, or the connection going through), so a slow but live server is
// waited for.
CHttpSocket::RESULT exchange(CHttpSocket& socket, uint32_t timeout)
{
    auto lastProgress = std::chrono::steady_clock::now();
    while (true) {
        // Waiting before the poll tells whether this step had anything to
        // take; after it the bytes are already taken. At most 1 ms, as the
        // frame loop is held anyway.
        const bool ready = socket.hasQueued() ? false : socket.wait(1);
        const CHttpSocket::RESULT result = socket.poll();
        if (result != CHttpSocket::RESULT_PENDING)
            return result;
        const auto now = std::chrono::steady_clock::now();
        if (ready)
            lastProgress = now;
        else if (now - lastProgress > std::chrono::milliseconds(timeout))
            return CHttpSocket::RESULT_RECEIVE_FAILED;
    }
}

} // namespace

CCloudSync::CCloudSync(host::INetwork& network, host::IClock& clock, std::shared_ptr<CFileContext> files,
                       uint32_t timeoutMilliseconds)
    : m_network(network)
    , m_clock(clock)
    , m_files(std::move(files))
    , m_timeout(timeoutMilliseconds)
{
}

std::string CCloudSync::sync(const CRequest& request, const std::string& saveFolder)
{
    if (!isConfinedName(request.file))
        return engineText(kCannotOpen, m_files->encoding());
    const std::string query = "&appname=" + request.appName + "&id=" + request.id + "&pass=" + request.pass
        + "&filename=" + request.file;
    // The exchange compares, reads and replaces the file: no save may land
    // in the middle of it.
    m_files->waitForWrites();
    // A download replaces the save of any letter case, as a save does.
    std::string path = joinPath(saveFolder, request.file);
    if (std::optional<std::string> matched = m_files->looseNames().match(hostPath(path, m_files->encoding())))
        path = guestName(*matched, m_files->encoding()); // an exact name wins

    CHttpSocket info(m_network);
    if (info.get(request.server + "?mode=info" + query))
        return engineText(kCannotSend, m_files->encoding());
    if (exchange(info, m_timeout) != CHttpSocket::RESULT_DONE)
        return engineText(kTransferFailed, m_files->encoding());
    const std::vector<std::string> reply = fields(info.body(), m_files->encoding());
    if (reply.size() >= 2 && reply[0] == "NG")
        return reply[1];
    if (reply.size() < 2 || reply[0] != "OK")
        return engineText(kBadInfo, m_files->encoding());
    const int64_t serverTime = decimal(reply[1]);
    const int64_t localTime = fileTime(m_files->looseNames(), path, m_files->encoding());

    if (localTime < serverTime) {
        CHttpSocket down(m_network);
        down.setMemoryLimit(MAX_DOWNLOAD);
        if (down.get(request.server + "?mode=down" + query))
            return engineText(kCannotSend, m_files->encoding());
        // only a whole 200 reply replaces the save: an error page never does
        if (exchange(down, m_timeout) != CHttpSocket::RESULT_DONE || down.status() != 200)
            return engineText(kTransferFailed, m_files->encoding());
        if (writeFileDurably(path, down.body().data(), down.body().size(), m_files->encoding()))
            return engineText(kCannotOpen, m_files->encoding());
        m_files->looseNames().clear();
        return {};
    }
    if (localTime == serverTime)
        return {};

    std::shared_ptr<CFile> file = std::make_shared<CFile>(m_files);
    if (file->open(path))
        return engineText(kCannotOpen, m_files->encoding());
    std::string bytes;
    char buffer[64 * 1024];
    for (size_t got; (got = file->read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    (void)file->close();
    std::vector<CVelnoraHttp::CPart> parts(7);
    const char* names[] = { "mode", "appname", "id", "pass", "filename", "filetime", "file" };
    const std::string values[] = { "up", request.appName, request.id, request.pass, request.file,
                                   std::to_string(localTime), bytes };
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i].name = names[i];
        parts[i].content = values[i];
    }
    parts[6].isFile = true;
    parts[6].fileName = request.file;
    parts[6].contentType = "application/octet-stream";
    const std::string boundary = std::to_string(m_clock.unixTime());
    CHttpSocket up(m_network);
    up.extraHeaders()["Content-Type"] = "multipart/form-data; boundary=" + boundary;
    if (up.post(request.server, CVelnoraHttp::multipartBody(parts, boundary)))
        return engineText(kCannotSend, m_files->encoding());
    if (exchange(up, m_timeout) != CHttpSocket::RESULT_DONE)
        return engineText(kTransferFailed, m_files->encoding());
    const std::vector<std::string> answer = fields(up.body(), m_files->encoding());
    if (answer.size() >= 2 && answer[0] == "NG")
        return answer[1];
    if (answer[0] == "OK")
        return {};
    return engineText(kBadUpload, m_files->encoding());
}

void registerCloudSyncTag(ITagContext& engine, std::shared_ptr<CCloudSync> sync)
{
    engine.registry().add("unison", [&engine, sync](CScriptBlock& block, bool) {
        CCloudSync::CRequest request;
        request.server = block.param("server");
        request.appName = block.param("appname");
        request.id = block.param("id");
        request.pass = block.param("pass");
        request.file = block.param("file");
        const std::string failure = sync->sync(request, engine.settings().getString("SaveDataPath"));
        if (failure.empty())
            return;
        // the report shows the tag, but never the password
        CScriptBlock shown = block;
        if (shown.has("pass"))
            shown.params()["pass"] = "***";
        engine.reportAt(1, shown, "%s", failure.c_str());
        engine.variables().setString("s.result", failure);
    }, { "pass" });
}

} // namespace velnora
