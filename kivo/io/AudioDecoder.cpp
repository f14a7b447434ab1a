/*
 * Decodes an OGG Vorbis file held in memory to 16-bit PCM. The vorbisfile library pulls its bytes
 * through read, seek and tell callbacks that treat a MemoryFile as the open stream.
 * decodeOggVorbis then appends one block after another and gives up on a format change, an error
 * or too much output, leaving the result empty.
 */
#include "kivo/io/AudioBackend.h"

// The header's ready-made callback sets would be unused statics here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

struct MemoryFile {
    const std::vector<uint8_t>* data;
    std::size_t position = 0;
};

// Follows fread in counting whole items. With 10 bytes left, size 4 and count 5, it copies 2
// items, returns 2 and leaves 2 bytes unread.
size_t readMemory(void* target, size_t size, size_t count, void* source) {
    auto* file = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    const std::size_t left = file->data->size() - file->position;
    const std::size_t items = std::min(count, left / size);
    std::memcpy(target, file->data->data() + file->position, items * size);
    file->position += items * size;
    return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(file->position);
    if (whence == SEEK_END) base = static_cast<ogg_int64_t>(file->data->size());
    const ogg_int64_t target = base + offset;
    // The end itself is a valid position. Keeping the position within the data is what stops the
    // subtraction in readMemory from wrapping around.
    if (target < 0 || target > static_cast<ogg_int64_t>(file->data->size())) return -1;
    file->position = static_cast<std::size_t>(target);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->position); }

}  // namespace

bool decodeOggVorbis(const std::vector<uint8_t>& bytes, DecodedSound& out, std::size_t maxBytes) {
    out = DecodedSound{};
    if (bytes.empty()) return false;
    MemoryFile file{&bytes};
    OggVorbis_File vf;
    // There is no close callback, as the bytes belong to the caller.
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;

    bool ok = false;
    const vorbis_info* info = ov_info(&vf, -1);
    if (info && (info->channels == 1 || info->channels == 2) && info->rate > 0) {
        out.channels = info->channels;
        out.sampleRate = static_cast<int>(info->rate);
        char buffer[16384];
        int section = 0;
        ok = true;
        for (;;) {
            // Asks for little-endian, signed 16-bit samples; the result counts bytes, not samples.
            const long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
            if (got == 0) break;
            if (got == OV_HOLE) continue;  // a gap in the stream; skip it
            if (got < 0) {
                ok = false;
                break;
            }
            // A chained file may change its format midway; we play only uniform files.
            const vorbis_info* now = ov_info(&vf, section);
            if (!now || now->channels != out.channels || now->rate != out.sampleRate) {
                ok = false;
                break;
            }
            // Checked before growing. With a limit of 10000, 4096 samples held (8192 bytes) and
            // 4096 bytes more, the total of 12288 fails; exactly 10000 would pass.
            if ((out.samples.size() * 2) + static_cast<std::size_t>(got) > maxBytes) {
                ok = false;
                break;
            }
            const std::size_t old = out.samples.size();
            out.samples.resize(old + static_cast<std::size_t>(got) / 2);
            std::memcpy(out.samples.data() + old, buffer, static_cast<std::size_t>(got) & ~std::size_t{1});
        }
        if (out.samples.empty()) ok = false;
    }
    ov_clear(&vf);
    if (!ok) out = DecodedSound{};
    return ok;
}

}  // namespace kivo
