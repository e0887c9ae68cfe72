/*
 * Encodes interleaved float samples to Vorbis and stores the pages in a ".part" file, which gets
 * the final name only after every write and the close succeeded. Samples enter the analysis state
 * in blocks, come out as packets, and the stream state gathers these into pages for the disk. A
 * failed write just clears a flag, so the encoder runs to its end and one cleanup path serves both
 * outcomes.
 */
#include "OggWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace soundgen {

namespace {

int serialFor(const std::string& name)
{
    // The mask on return drops the top bit, so the int is never negative.
    unsigned h = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return int(h & 0x7fffffff);
}

bool writePage(std::FILE* f, const ogg_page& og)
{
    return std::fwrite(og.header, 1, size_t(og.header_len), f) == size_t(og.header_len) &&
           std::fwrite(og.body, 1, size_t(og.body_len), f) == size_t(og.body_len);
}

} // namespace

bool writeOgg(const std::string& path, const std::vector<float>& pcm, int channels, int rate, float quality)
{
    std::error_code ec;
    // The error code is ignored: a folder that could not be made shows up as a failing fopen.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;

    vorbis_info vi;
    vorbis_info_init(&vi);
    // Only `vi` exists yet, so it alone is cleared when the encoder refuses the settings.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serialFor(std::filesystem::path(path).filename().string()));

    bool ok = true;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    // Flushing, not pageout, forces the headers out now, so audio starts on a fresh page as Vorbis
    // requires.
    while (ogg_stream_flush(&os, &og))
        ok = ok && writePage(f, og);

    // Runs after each vorbis_analysis_wrote; packets come from the bitrate manager, hence the null
    // packet argument.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    ok = ok && writePage(f, og);
            }
        }
    };
    // Division drops an incomplete last frame: 5 stereo samples give 2 frames.
    const long frames = long(pcm.size()) / channels;
    const long block = 1024;
    for (long pos = 0; pos < frames; pos += block) {
        long n = std::min(block, frames - pos);
        float** buf = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buf[c][i] = pcm[size_t((pos + i) * channels + c)];
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0); // end of stream
    drain();
    while (ogg_stream_flush(&os, &og))
        ok = ok && writePage(f, og);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // fclose stands first so it runs even after a failure; buffered data may fail only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace soundgen
