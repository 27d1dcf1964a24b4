// GRAPHLIB: graphics-mode display routines beside the text-mode search program:
// board identification from the video BIOS, mode setting, pixels, lines and palettes
// through entry points that forward to the routines the last mode set installed.
#pragma once
#include <cstdint>

// Board numbers GetVideoBoardID gives (255 before it has run, 0 for no signature).
constexpr uint8_t kBoardUnknown = 255;
constexpr uint8_t kBoardNone = 0;
constexpr uint8_t kBoardVga = 1;
constexpr uint8_t kBoardParadise = 2;  // Paradise and Western Digital
constexpr uint8_t kBoardTseng = 3;     // Tseng Labs, Orchid, STB
constexpr uint8_t kBoardAti = 5;
constexpr uint8_t kBoardTrident = 6;
constexpr uint8_t kBoardEverex = 8;

uint8_t GetVideoBoardID();
// mode 0: back to 80 x 25 colour text, info untouched, result 0. Modes 1-200 are
// BIOS modes, above 200 a resolution request (the height wanted) served by the
// board GetVideoBoardID found. info gets height, width, colours; the result is the
// height, -1 for a mode the library cannot serve (width and colours 0 then).
int16_t SetVideoMode(uint16_t mode, int16_t* info);

// Coordinates are (row, column); lines walk from the end with the smaller column.
void DrawVector(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour);
void PlotLine(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels);
void ReadLine(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer);
void WritePixel(int16_t row, int16_t col, uint8_t colour);
void ReadPixel(int16_t row, int16_t col, uint8_t* buffer);
// Palette tables are 3 bytes an entry (red, green, blue, 0-255): 16 entries in the
// 16-colour modes, 256 in the 256-colour ones.
void WritePalette(const uint8_t* table);
void WritePaletteIndex(const uint8_t* entry, int16_t index);

// The routines behind the entry points.
void DrawVectorEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour);
void PlotLineEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels);
void ReadLineEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer);
void WritePixelEXT(int16_t row, int16_t col, uint8_t colour);
void ReadPixelEXT(int16_t row, int16_t col, uint8_t* buffer);
void WritePalette256(const uint8_t* table);
void DrawVectorEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour);
void PlotLineEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels);
void ReadLineEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer);
void WritePixelEGA(int16_t row, int16_t col, uint8_t colour);
void ReadPixelEGA(int16_t row, int16_t col, uint8_t* buffer);
void WritePaletteEGA(const uint8_t* table);
void WritePaletteVGA(const uint8_t* table);
