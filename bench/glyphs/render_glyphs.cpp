// Renders the capital letters A to Z of each given font as binary masks, for
// the glyph retrieval benchmark (bench/glyphs/retrieve_glyphs.m).
//
//   render_glyphs OUTPUT PIXELS FONT...
//
// Each letter is rendered with FreeType at PIXELS pixels per em, in 8-bit
// grey, and thresholded at half coverage (a pixel is foreground when the
// glyph covers at least half of it). OUTPUT is one little-endian file:
//   uint32 count
//   per mask: uint32 letter (1 = A ... 26 = Z), uint32 font (1-based, in the
//             order given), uint32 rows, uint32 cols, then rows*cols bytes of
//             0 or 1, column by column (as Octave's fread and reshape read
//             them), with a margin of one background pixel all round.
// A font that cannot be opened, or a letter it lacks or renders empty, stops
// the program with a message: the benchmark's classes must be complete.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void writeWord(std::FILE* file, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  std::fwrite(bytes, 1, 4, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUTPUT PIXELS FONT...\n", argv[0]);
    return 2;
  }
  const int pixels = std::atoi(argv[2]);
  if (pixels < 8 || pixels > 2000) {
    std::fprintf(stderr, "render_glyphs: PIXELS must be from 8 to 2000\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "render_glyphs: FreeType does not start\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const int fonts = argc - 3;
  writeWord(out, static_cast<std::uint32_t>(26 * fonts));
  for (int f = 0; f < fonts; ++f) {
    const char* path = argv[3 + f];
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
      std::fprintf(stderr, "render_glyphs: cannot open %s\n", path);
      return 1;
    }
    for (int letter = 1; letter <= 26; ++letter) {
      const FT_ULong code = 'A' + letter - 1;
      if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
        std::fprintf(stderr, "render_glyphs: %s has no '%c'\n", path, static_cast<char>(code));
        return 1;
      }
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.rows == 0 || bitmap.width == 0) {
        std::fprintf(stderr, "render_glyphs: %s renders '%c' empty\n", path,
                     static_cast<char>(code));
        return 1;
      }
      const std::uint32_t rows = bitmap.rows + 2, cols = bitmap.width + 2;
      std::vector<unsigned char> mask(static_cast<std::size_t>(rows) * cols, 0);
      for (unsigned r = 0; r < bitmap.rows; ++r) {
        const unsigned char* line = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
        for (unsigned c = 0; c < bitmap.width; ++c) {
          mask[(r + 1) + static_cast<std::size_t>(c + 1) * rows] = line[c] >= 128 ? 1 : 0;
        }
      }
      writeWord(out, static_cast<std::uint32_t>(letter));
      writeWord(out, static_cast<std::uint32_t>(f + 1));
      writeWord(out, rows);
      writeWord(out, cols);
      std::fwrite(mask.data(), 1, mask.size(), out);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
