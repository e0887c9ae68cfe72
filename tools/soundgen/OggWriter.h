// Writes mono or stereo float PCM as an OGG/Vorbis file. The stream serial
// number is derived from the file name, so the same input gives the same bytes.
#pragma once

#include <string>
#include <vector>

namespace soundgen {

// `pcm` is interleaved when channels is 2; samples in [-1, 1]. quality is
// Vorbis VBR quality (-0.1 .. 1). Makes parent folders. False on failure.
bool writeOgg(const std::string& path, const std::vector<float>& pcm, int channels, int rate, float quality);

} // namespace soundgen
