/*
 * Builds a complete Ogg Vorbis stream in memory from a generated sine wave and stores byte buffers
 * on disk. Samples go into the Vorbis analysis state, come out as blocks, become packets, and
 * leave the Ogg stream as pages appended to one vector.
 */
#include "OggFixture.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace audiotest {

std::vector<uint8_t> encodeTone(double seconds, double frequency, int sampleRate, int channels) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, sampleRate, 0.4f) != 0) std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);

    // Flushing emits even a part-filled page, while pageout waits until enough packet data has
    // gathered.
    auto flushPages = [&](bool force) {
        ogg_page page;
        while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Forced out so that the first audio packet starts on a fresh page, as Vorbis in Ogg requires.
    flushPages(true);

    auto drainBlocks = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                flushPages(false);
            }
        }
    };
    const long total = static_cast<long>(seconds * sampleRate);
    for (long done = 0; done < total;) {
        // For 0.25 s at 22050 Hz the total is 5512: five chunks of 1024, then one of 392.
        const long n = std::min(1024L, total - done);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i) {
            const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * frequency * (done + i) / sampleRate));
            for (int c = 0; c < channels; ++c) buffer[c][i] = v;
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drainBlocks();
        done += n;
    }
    // Without this the last samples would stay in the encoder, which holds input back until a
    // block is full.
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    drainBlocks();
    flushPages(true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, so that a failed write of buffered bytes is noticed too.
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace audiotest
