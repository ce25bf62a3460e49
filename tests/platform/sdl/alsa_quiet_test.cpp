// Without a sound card, ALSA prints its own errors when SDL probes it; the
// platform silences them before audio opens.
#include "platform/sdl/alsa_quiet.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace velnora::sdl {
namespace {

// What ALSA writes to stderr while it fails to open a device that does not exist.
std::string alsaNoiseOfAMissingDevice(void* alsa)
{
    using OPEN = int (*)(void** pcm, const char* name, int stream, int mode);
    const auto open = reinterpret_cast<OPEN>(dlsym(alsa, "snd_pcm_open"));
    std::FILE* capture = std::tmpfile();
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    void* pcm = nullptr;
    EXPECT_LT(open(&pcm, "velnora_no_such_device", 0, 0), 0);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

TEST(AlsaQuiet, AlsaPrintsNothingOnceSilenced)
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa)
        GTEST_SKIP() << "no ALSA here";
    EXPECT_NE(alsaNoiseOfAMissingDevice(alsa).find("ALSA lib"), std::string::npos) << "ALSA stays silent anyway";
    silenceAlsaErrors();
    EXPECT_EQ(alsaNoiseOfAMissingDevice(alsa), "");
    dlclose(alsa);
}

} // namespace
} // namespace velnora::sdl
