// Writes an 8-bit RGBA picture (rows top to bottom, 4 bytes a pixel) as a
// JPEG file, alpha dropped; shared by the picture generators.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <vector>

// Expects width * height * 4 bytes in rgba. Alpha is dropped without blending, so a pixel with
// zero colour and zero alpha comes out black.
inline bool writeRgbaJpeg(const char* path, int width, int height, const unsigned char* rgba, int quality = 92)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so they follow it, and they reset the quality, so that
    // comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned char* src = rgba + std::size_t(cinfo.next_scanline) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            row[std::size_t(x) * 3 + 0] = src[x * 4 + 0];
            row[std::size_t(x) * 3 + 1] = src[x * 4 + 1];
            row[std::size_t(x) * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes buffered data, so a late write error still returns false.
    return std::fclose(f) == 0;
}
