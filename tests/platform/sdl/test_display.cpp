/*
 * Finds a display SDL video can use, once per test process. It takes DISPLAY if SDL starts on it,
 * otherwise a private Xvfb server, otherwise SDL's offscreen driver. The first testDisplay call
 * computes the choice, with a description that tests use as their skip message, and keeps it in
 * function statics. The Xvfb object lives until the process exits, and its destructor stops the
 * server.
 */
#include "test_display.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnora::test {

namespace {

// Xvfb chooses a free display number and writes it to the pipe (-displayfd).
class CXvfb {
public:
    bool start(std::string& display)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // The child silences stdout and stderr and runs Xvfb with the write end's number for
        // -displayfd; exit 127 reports that exec failed.
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Closing the parent's write end lets read see end of file if Xvfb exits without writing a
        // number.
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        char c = 0;
        // Collects digits up to the newline, waiting at most 10 s for each byte.
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        display = ":" + number;
        return true;
    }
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~CXvfb() { stop(); }

private:
    pid_t m_pid = -1;
};

bool videoWorks()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_Quit();
    return true;
}

CTestDisplay prepare(CXvfb& xvfb)
{
    const char* existing = std::getenv("DISPLAY");
    if (existing && *existing && videoWorks())
        return { true, std::string("DISPLAY ") + existing };
    std::string display;
    if (xvfb.start(display)) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (videoWorks())
            return { true, "Xvfb on " + display };
        xvfb.stop();
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (videoWorks())
        return { true, "SDL offscreen driver" };
    return { false, std::string("no display server could be started: ") + SDL_GetError() };
}

} // namespace

const CTestDisplay& testDisplay()
{
    static CXvfb xvfb;
    static const CTestDisplay display = prepare(xvfb);
    return display;
}

} // namespace velnora::test
