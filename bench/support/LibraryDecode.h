// Pictures decoded by their libraries' own loops (png_read_image, jpeg_read_scanlines) with no
// checks beyond the libraries' own: the floor of the benches that decode pictures. Each gives the
// decoded rows, top row first, in memory the caller frees with std::free, or null.
#pragma once

#include <cstdint>
#include <vector>

uint8_t* PngFloor(const std::vector<uint8_t>& file);
uint8_t* JpegFloor(const std::vector<uint8_t>& file);
