// soundgen OUT_DIR: writes every sound of the game under OUT_DIR (the
// resource tree's media/sound/) as OGG/Vorbis.
#include "Generators.h"
#include "OggWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUT_DIR\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    int written = 0, failed = 0;
    auto emit = [&](const std::string& rel, const soundgen::Buf& pcm, int channels) {
        // Music is long and heard for minutes: a little more quality.
        float quality = channels == 2 ? 0.4f : 0.3f;
        if (soundgen::writeOgg(out + rel, pcm, channels, soundgen::kRate, quality)) {
            ++written;
        } else {
            ++failed;
            std::fprintf(stderr, "soundgen: cannot write %s%s\n", out.c_str(), rel.c_str());
        }
    };
    soundgen::makeEffects(emit);
    soundgen::makeMusic(emit);
    std::printf("soundgen: %d sounds written\n", written);
    return failed ? 1 : 0;
}
