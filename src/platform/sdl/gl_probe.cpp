/*
 * Asks a short-lived copy of the program for the OpenGL renderer name. probeGlRenderer spawns the
 * copy with its output on a pipe; readAnswer then gathers that output and reap gathers the exit
 * status, both bounded by one deadline fixed at the start, so a hung child is killed near the
 * timeout. runGlProbe is what the copy runs: it makes a hidden 1×1 OpenGL window and prints its
 * renderer string as one line.
 */
#include "platform/sdl/gl_probe.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sdl/loader/sdl_loader.h"

extern char** environ;

namespace velnora::sdl {

namespace {

constexpr unsigned GL_RENDERER_NAME = 0x1F01; // GL_RENDERER
// A renderer's name is a line; anything longer is not an answer.
constexpr size_t MAX_ANSWER = 4096;

using Clock = std::chrono::steady_clock;

// Milliseconds left for poll, floored at 0: a passed deadline then makes poll return at once,
// where a negative timeout would make it wait forever.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// What the child writes until it closes its output or the deadline passes;
// nullopt on the deadline.
std::optional<std::string> readAnswer(int fd, Clock::time_point deadline)
{
    std::string answer;
    char buffer[512];
    for (;;) {
        pollfd readable { fd, POLLIN, 0 };
        const int ready = poll(&readable, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return answer;
        // Past MAX_ANSWER the loop still reads but drops the bytes, so a child that keeps writing
        // cannot stall on a full pipe; the kept text may overrun the limit by less than one
        // buffer.
        if (answer.size() < MAX_ANSWER)
            answer.append(buffer, static_cast<size_t>(got));
    }
}

// The child's exit status; killed (and -1) when it is still running at the deadline.
int reap(pid_t child, Clock::time_point deadline)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (remainingMs(deadline) == 0)
            break;
        poll(nullptr, 0, 5);
    }
    kill(child, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends, and it reaps the child so no zombie is
    // left behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return -1;
}

} // namespace

int runGlProbe()
{
    std::string error;
    if (loadSdl(error) || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // the attributes the OpenGL window asks for (sdl_window.cpp)
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    int status = 1;
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            using GetString = const unsigned char* (*)(unsigned);
            const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
            if (name && *name && std::printf("%s\n", reinterpret_cast<const char*>(name)) > 0
                && std::fflush(stdout) == 0)
                status = 0;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
    return status;
}

std::optional<std::string> probeGlRenderer(const std::string& program, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of programs this process starts; of the pipe, the child keeps
    // only the write end as its standard output, since dup2 clears the flag on the copy.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    // the answer on its output; nothing read from us, nothing said on the console
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string option(GL_PROBE_OPTION);
    char* const arguments[] = { const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()), nullptr };
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closed in every case: while this process still holds the write end, readAnswer sees no end
    // of file and waits out the deadline.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    const std::optional<std::string> answer = readAnswer(pipeFds[0], deadline);
    close(pipeFds[0]);
    // When reading already used up the deadline, now is passed, so reap kills the child at once
    // unless it has already exited.
    const int status = reap(child, answer ? deadline : Clock::now());
    if (!answer || status != 0)
        return std::nullopt;
    // Only the first line is kept; without a newline, find gives npos and the whole answer stays.
    std::string name = answer->substr(0, answer->find('\n'));
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace velnora::sdl
