/*
 * Runs http_server.py under python3 in a child process and learns its port from the first line the
 * child prints to a pipe; the destructor stops the child with SIGTERM and reaps it. The port stays
 * 0 when the pipe, the fork or the read fails, and that is what started() tests.
 */
#include "test_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace velnora::test {

CTestServer::CTestServer(const std::vector<std::string>& arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    const std::string script = std::string(VELNORA_TEST_SOURCE_DIR) + "/http_server.py";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> all { "python3", script };
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        _exit(127);
    }
    // With the parent's write end closed, read sees end of file if the child exits before
    // printing.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return;
    }
    m_pid = pid;
    std::string line;
    char c;
    // Reads one byte at a time up to the first newline; atoi gives 0 for empty or non-numeric
    // text.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    m_port = std::atoi(line.c_str());
}

CTestServer::~CTestServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string CTestServer::url(const std::string& path, const std::string& host, const std::string& scheme) const
{
    // An IPv6 literal such as ::1 needs brackets, giving "[::1]".
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + name + ":" + std::to_string(m_port) + path;
}

} // namespace velnora::test
