#pragma once
// [X] GL_RENDERER of an OpenGL 3.3 core context, asked in a child process
// [X] a child that fails, crashes or hangs is reported (and killed), never waited for past the timeout
//
// Asking OpenGL its name in our own process keeps its driver mapped for the
// rest of the run (llvmpipe alone brings some 200 MB of address space), even
// when the answer sends the run to the software renderer. The program asks
// a short-lived copy of itself instead: started with GL_PROBE_OPTION, it
// opens a hidden window with the context the OpenGL renderer would ask for,
// writes the renderer's name as one line on its standard output and exits.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velnora::sdl {

// The hidden option that makes the program a probe (runGlProbe).
inline constexpr std::string_view GL_PROBE_OPTION = "--probe-gl-renderer";
// The running program itself, as a probe to start.
inline constexpr std::string_view GL_PROBE_SELF = "/proc/self/exe";

// The probe's side: the exit status of the program (0 when the name was written).
int runGlProbe();

// The asking side: runs `program GL_PROBE_OPTION` with the process's
// environment and returns the first line it writes. Nullopt when it cannot
// be started, exits with another status than 0, writes no name, or has not
// ended within `timeout` (it is then killed).
std::optional<std::string> probeGlRenderer(const std::string& program, std::chrono::milliseconds timeout);

} // namespace velnora::sdl
