#include "test_display.h"

#include <SDL.h>

#include <csignal>
#include <dlfcn.h>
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
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        char c = 0;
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

// The GL driver stays loaded to the end, so that what it keeps until exit
// is reported under its name (and left out) rather than as an unknown module.
void pinGlDriver()
{
    for (const char* name : { "libGL.so.1", "libGLX_mesa.so.0", "libgallium_dri.so", "swrast_dri.so" })
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

CTestDisplay prepare(CXvfb& xvfb)
{
    pinGlDriver();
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

// The session bus and the GL driver keep allocations of their own until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\n";
}
