/*
 * Starts a Chromium browser as a child process and speaks its DevTools protocol over two pipes.
 * findBrowser picks the executable. The constructor forks and execs the browser with the pipe ends
 * placed on fds 3 and 4, and keeps the child's pid, the command write end and the answer read end.
 * call writes one NUL-terminated JSON command with a fresh id, then reads into a buffer that
 * persists across calls until the answer with that id arrives or the deadline passes; every other
 * message read along the way is dropped. The destructor closes both pipes, sends SIGTERM and falls
 * back to SIGKILL.
 */
#include "devtools_pipe.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnora::test {

std::string CDevToolsPipe::findBrowser()
{
    // When VELNORA_CHROMIUM is set it alone decides: a path that is not executable returns ""
    // without trying the usual locations.
    if (const char* named = std::getenv("VELNORA_CHROMIUM"))
        return access(named, X_OK) == 0 ? named : "";
    // The first executable candidate in this order wins.
    for (const char* candidate : { "/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/lib/chromium/chromium" })
        if (access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

CDevToolsPipe::CDevToolsPipe(const std::string& browser, const std::string& profile)
{
    // to carries commands from this process to the browser, from carries answers back.
    int to[2];
    int from[2];
    if (pipe(to) != 0)
        return;
    // The first pipe is closed here so nothing leaks; m_pid stays -1, so running() reports false.
    if (pipe(from) != 0) {
        close(to[0]);
        close(to[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // the browser reads commands from fd 3 and writes answers to fd 4
        const int in = fcntl(to[0], F_DUPFD, 10);
        const int out = fcntl(from[1], F_DUPFD, 10);
        // Both ends were first copied to fds 10 or above, so these dup2 calls cannot overwrite a
        // pipe end that was itself fd 3 or 4.
        dup2(in, 3);
        dup2(out, 4);
        // The browser's stdin, stdout and stderr all go to /dev/null.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // This leaves the child only fds 0 to 4. Without it the child would keep the parent's
        // write end open, and the browser would never see end of input when the destructor closes
        // m_to.
        for (int fd = 5; fd < 1024; ++fd)
            close(fd);
        const std::string dataDir = "--user-data-dir=" + profile;
        // --remote-debugging-pipe makes the browser use fds 3 and 4; the --user-data-dir value
        // keeps its state in the given profile folder.
        execl(browser.c_str(), browser.c_str(), "--headless=new", "--no-sandbox", "--disable-gpu",
              "--disable-dev-shm-usage", "--no-first-run", "--no-default-browser-check", "--remote-debugging-pipe",
              "--window-size=1280,900", dataDir.c_str(), "about:blank", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit avoids running the parent's exit handlers a second
        // time in the forked copy.
        _exit(127);
    }
    // The parent drops the child's ends, so a read on m_from returns end of file once the browser
    // exits.
    close(to[0]);
    close(from[1]);
    if (pid < 0) {
        close(to[1]);
        close(from[0]);
        return;
    }
    m_pid = pid;
    m_to = to[1];
    m_from = from[0];
    // SIGPIPE is ignored for the whole process, so writing to an exited browser makes write fail,
    // and call then returns nullopt, instead of the signal ending the test.
    signal(SIGPIPE, SIG_IGN);
}

CDevToolsPipe::~CDevToolsPipe()
{
    if (m_to >= 0)
        close(m_to);
    if (m_from >= 0)
        close(m_from);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Polls every 20 ms, up to 100 times, so the browser gets about 2 seconds to exit after
        // SIGTERM.
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            usleep(20000);
        // 0 means it is still running; if the loop already reaped it, waitpid returns -1 and no
        // SIGKILL is sent.
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
}

std::optional<nlohmann::json> CDevToolsPipe::call(const std::string& method, const nlohmann::json& params,
                                                  const std::string& session, int seconds)
{
    if (m_pid <= 0)
        return std::nullopt;
    // Ids grow even for calls that time out, so a late answer to an abandoned command never
    // matches a later call.
    const int id = m_nextId++;
    nlohmann::json command = { { "id", id }, { "method", method }, { "params", params } };
    if (!session.empty())
        command["sessionId"] = session;
    std::string text = command.dump();
    // The NUL byte ends the message on the pipe.
    text += '\0';
    // Loops because write may accept only part of the text.
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(m_to, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return std::nullopt;
        done += static_cast<size_t>(wrote);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Complete messages left from earlier reads are handled first; an incomplete tail stays in
        // m_buffer until more bytes arrive.
        for (size_t end; (end = m_buffer.find('\0')) != std::string::npos;) {
            // Parsing without exceptions turns bad text into a discarded value, which the
            // is_object check below rejects.
            const nlohmann::json message = nlohmann::json::parse(m_buffer.substr(0, end), nullptr, false);
            m_buffer.erase(0, end + 1);
            if (!message.is_object() || !message.contains("id") || message["id"] != id)
                continue; // events and other answers
            if (message.contains("error"))
                return std::nullopt;
            // An answer without a result gives an empty object, which is still a success.
            return message.value("result", nlohmann::json::object());
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd wait { m_from, POLLIN, 0 };
        // A timeout or a failed poll loops back; the next pass sees no time left and returns
        // nullopt.
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = read(m_from, chunk, sizeof chunk);
        // End of file means the browser has closed its end.
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace velnora::test
