#pragma once
// Makes small OGG Vorbis files for the audio tests: a sine tone of a given length.

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

std::vector<uint8_t> encodeTone(double seconds, double frequency, int sampleRate = 44100, int channels = 1);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace audiotest
