#pragma once
// Minimal PNG encoder (uncompressed deflate blocks) so baked art can be inspected without any
// image library. Files are larger than a real encoder's but valid for every PNG reader.

#include <cstdint>
#include <string>
#include <vector>

#include "content/art/Image.h"

namespace lapida::art {

/// Encodes `img` as an 8-bit RGBA PNG. An empty image gives an empty vector.
std::vector<uint8_t> encodePng(const Image& img);

/// Writes `img` as PNG to `path`; false (and nothing useful on disk) if the file cannot be written.
bool writePng(const std::string& path, const Image& img);

/// CRC-32 (ISO-HDLC, as in PNG and zlib) of `n` bytes, continuing from `crc` (start with 0).
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0);

}  // namespace lapida::art
