// The review picture of the whole asset set: every frame of every sheet on a checkerboard with
// its index, large textures scaled down with a tiled copy to show their seams, each asset under
// its file name, written in a small built-in bitmap font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "art/sheet.hpp"

namespace art {

namespace {

using vortana::Image;
using vortana::Rgba8;

constexpr int MAX_WIDTH = 2400;
constexpr int MARGIN = 16;
constexpr int GAP = 6;          // between cells
constexpr int BLOCK_GAP = 28;   // between assets
constexpr int TITLE_SCALE = 2;  // title glyphs are 5 × 7 pixels at this scale
// Applies to every cell, sheet frames as well as whole textures, and limits width only, so a tall
// narrow image keeps its full height.
constexpr int WHOLE_MAX = 512;  // whole textures are shown at most this wide
constexpr Rgba8 BACKGROUND{34, 36, 40, 255};
constexpr Rgba8 CHECK_DARK{92, 94, 100, 255};
constexpr Rgba8 CHECK_LIGHT{122, 124, 130, 255};
constexpr Rgba8 CELL_BORDER{60, 200, 230, 255};
constexpr Rgba8 TEXT{235, 238, 240, 255};
constexpr Rgba8 SHADOW{0, 0, 0, 255};

// 5 × 7 glyphs, one row per byte, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};

// Searched in order by character. The '?' entry must stay, because draw_glyphs falls back to it
// without a further null check.
constexpr Glyph FONT[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
};

// Folds a to z into capitals, since the font holds capitals only, and returns null for a character
// with no glyph. The pointer is into the constant table, so callers never free it.
const Glyph* glyph_for(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : FONT) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

// Each character advances 6 columns, 5 of glyph and 1 of space, and the space after the last one
// is counted too: "TILED" at scale 1 gives 30. This must agree with the step in draw_glyphs, or
// the sizes worked out in plan no longer fit the drawn text.
int text_width(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * 6 * scale;
}

// Clips the rectangle to the image, so parts past an edge are dropped, and a rectangle wholly
// outside or with no size draws nothing. Text and outlines rely on this clipping.
void fill_rect(Image& img, int x, int y, int w, int h, Rgba8 colour) {
    for (int j = std::max(0, y); j < std::min(img.height(), y + h); ++j) {
        for (int i = std::max(0, x); i < std::min(img.width(), x + w); ++i) {
            img.set_pixel(i, j, colour);
        }
    }
}

void draw_glyphs(Image& img, int x, int y, const std::string& text, int scale, Rgba8 colour) {
    for (const char ch : text) {
        if (ch != ' ') {
            const Glyph* g = glyph_for(ch);
            // An unknown character still takes up one visible position, which keeps the text in
            // step with text_width.
            if (!g) g = glyph_for('?');
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Column 0 tests bit 4 and column 4 tests bit 0, so a row of 0x11 lights the
                    // two outer columns. Each lit bit becomes a square of scale by scale pixels.
                    if (g->rows[row] & (0x10 >> col)) {
                        fill_rect(img, x + col * scale, y + row * scale, scale, scale, colour);
                    }
                }
            }
        }
        // Outside the test for a space, so that a space advances the pen although nothing is
        // drawn.
        x += 6 * scale;
    }
}

// Text with a one-pixel drop shadow, readable on any background.
void draw_text(Image& img, int x, int y, const std::string& text, int scale) {
    // The shadow goes first so that the text covers it where the two overlap.
    draw_glyphs(img, x + 1, y + 1, text, scale, SHADOW);
    draw_glyphs(img, x, y, text, scale, TEXT);
}

// Area-averaged resample of src to w × h, alpha-weighted so transparent pixels do not darken
// the edges of shapes.
Image resample(const Image& src, int w, int h) {
    if (w == src.width() && h == src.height()) return src;
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        const int y0 = y * src.height() / h;
        // Each output row averages source rows y0 up to but not including y1. Shrinking 5 rows to
        // 2 gives 0 to 2 and 2 to 5, with no row missed or used twice. The max keeps at least one
        // row in the range when enlarging, where both divisions can give the same number.
        const int y1 = std::max(y0 + 1, (y + 1) * src.height() / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * src.width() / w;
            const int x1 = std::max(x0 + 1, (x + 1) * src.width() / w);
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = y0; j < y1; ++j) {
                for (int i = x0; i < x1; ++i) {
                    const Rgba8 p = src.pixel(i, j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            }
            // With no alpha in the box there is no colour to recover, and the division by a below
            // would be by zero. The pixel stays as the Image constructor left it.
            if (a <= 0) continue;
            const double n = static_cast<double>((x1 - x0) * (y1 - y0));
            auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            };
            // Colour is divided by the summed alpha but alpha by the pixel count. An opaque pixel
            // with red 200 beside a fully transparent one gives red 200 and alpha 128, not a red
            // of 100.
            out.set_pixel(x, y, {byte(r / a), byte(g / a), byte(b / a), byte(a / n)});
        }
    }
    return out;
}

// Draws src over a checkerboard at (x, y), blending by its alpha.
void draw_on_checker(Image& img, const Image& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j) {
        for (int i = 0; i < src.width(); ++i) {
            // Squares are 8 pixels wide and counted from the corner of src, not of the sheet, so
            // every cell starts with a dark square.
            const Rgba8 bg = ((i / 8 + j / 8) % 2 == 0) ? CHECK_DARK : CHECK_LIGHT;
            const Rgba8 p = src.pixel(i, j);
            const double a = p.a / 255.0;
            auto blend = [a](std::uint8_t f, std::uint8_t b) {
                return static_cast<std::uint8_t>(std::lround(f * a + b * (1.0 - a)));
            };
            img.set_pixel(x + i, y + j,
                          {blend(p.r, bg.r), blend(p.g, bg.g), blend(p.b, bg.b), 255});
        }
    }
}

// The lines lie one pixel outside the given rectangle and so cover none of its contents. The top
// and bottom strips are two pixels longer to fill the corners.
void draw_frame_outline(Image& img, int x, int y, int w, int h) {
    fill_rect(img, x - 1, y - 1, w + 2, 1, CELL_BORDER);
    fill_rect(img, x - 1, y + h, w + 2, 1, CELL_BORDER);
    fill_rect(img, x - 1, y, 1, h, CELL_BORDER);
    fill_rect(img, x + w, y, 1, h, CELL_BORDER);
}

// One asset's block: a title line, then its frames or its texture.
struct Block {
    // Borrowed from the vector given to make_contact_sheet, which must stay unchanged until the
    // blocks are drawn.
    const Asset* asset = nullptr;
    int index = 0;
    std::string title;
    int columns = 1;
    int rows = 1;
    int cell_w = 0;  // cell size in the source
    int cell_h = 0;
    // Stays 0 for an asset with nothing to show, which is how draw_block knows to stop after the
    // title.
    int shown_w = 0;  // cell size as shown
    int shown_h = 0;
    bool tiled = false;  // a whole opaque texture shown again repeated, to check its seams
    int tile_x = 1;
    int tile_y = 1;
    // Full extent including the title, which the shelf packing reserves.
    int width = 0;
    int height = 0;
};

// Looks at every fourth byte from the fourth on, which is the alpha of each RGBA pixel, and stops
// at the first that is not 255.
bool opaque(const Image& img) {
    const auto bytes = img.bytes();
    for (std::size_t i = 3; i < bytes.size(); i += 4) {
        if (bytes[i] != 255) return false;
    }
    return true;
}

// Works out the text and all sizes of a block without drawing, because the picture can only be
// created once every block has been placed. draw_block repeats the same spacing, so a change to
// the layout has to be made in both.
Block plan(const Asset& asset, int index) {
    Block b;
    b.asset = &asset;
    b.index = index;
    // At least 1, as the cell size is found by dividing by these counts.
    b.columns = std::max(1, asset.columns);
    b.rows = std::max(1, asset.rows);
    const Image& img = asset.image;
    // Whole-number division: a 100 pixel wide sheet with 3 columns has cells of 33, and the last
    // pixel column is not shown.
    b.cell_w = img.width() / b.columns;
    b.cell_h = img.height() / b.rows;
    b.title = std::to_string(index) + ": " + asset.path + " " + std::to_string(img.width()) + "x" +
              std::to_string(img.height());
    if (b.columns * b.rows > 1) {
        b.title += " (" + std::to_string(b.columns) + "x" + std::to_string(b.rows) + ")";
    }
    const int title_h = 7 * TITLE_SCALE + 8;
    if (img.empty() || b.cell_w == 0 || b.cell_h == 0) {
        b.title += " EMPTY";
        b.width = text_width(b.title, TITLE_SCALE);
        b.height = title_h;
        return b;
    }
    // Cells wider than the largest whole texture are shown scaled down to it.
    const double k = std::min(1.0, static_cast<double>(WHOLE_MAX) / b.cell_w);
    // One factor serves both sides to keep the proportions. A 2048 by 1 cell has k = 0.25, and its
    // height would round to 0 without the max.
    b.shown_w = std::max(1, static_cast<int>(std::lround(b.cell_w * k)));
    b.shown_h = std::max(1, static_cast<int>(std::lround(b.cell_h * k)));
    // The last cell has no gap after it, hence the one GAP taken off.
    int grid_w = b.columns * (b.shown_w + GAP) - GAP;
    int grid_h = b.rows * (b.shown_h + GAP) - GAP;
    if (b.columns * b.rows == 1 && opaque(img)) {
        b.tiled = true;
        b.tile_x = 2;
        b.tile_y = img.width() >= 2 * img.height() ? 1 : 2;  // a panorama only wraps sideways
        // Room for the tiled copy, which is never larger than the plain one, and the wider gap
        // between them.
        grid_w += GAP * 3 + b.shown_w;
    }
    b.width = std::max(text_width(b.title, TITLE_SCALE), grid_w);
    b.height = title_h + grid_h;
    return b;
}

void draw_block(Image& img, const Block& b, int x, int y) {
    draw_text(img, x, y, b.title, TITLE_SCALE);
    if (b.shown_w == 0) return;
    const int top = y + 7 * TITLE_SCALE + 8;
    const Image& sheet = b.asset->image;
    for (int n = 0; n < b.columns * b.rows; ++n) {
        // Frames are numbered row by row: with 4 columns, frame 6 is column 2 of row 1.
        const int col = n % b.columns, row = n / b.columns;
        const Image cell = sheet.crop({col * b.cell_w, row * b.cell_h, b.cell_w, b.cell_h});
        const int cx = x + col * (b.shown_w + GAP), cy = top + row * (b.shown_h + GAP);
        draw_on_checker(img, resample(cell, b.shown_w, b.shown_h), cx, cy);
        if (b.columns * b.rows > 1) {
            const std::string label = std::to_string(n);
            // Narrow cells get the smaller digits so that the label hides less of the frame.
            const int scale = b.shown_w >= 48 ? 2 : 1;
            fill_rect(img, cx, cy, text_width(label, scale) + 3, 7 * scale + 4, SHADOW);
            draw_glyphs(img, cx + 2, cy + 2, label, scale, TEXT);
        }
    }
    if (b.tiled) {
        const int tx = x + b.shown_w + GAP * 3;
        // Both sides are divided by tile_x, so a tile keeps the shape of the texture even when
        // tile_y is 1. A 1024 by 512 texture is shown at 512 by 256, and its tiles are 256 by 128,
        // two across in one row.
        const int tw = b.shown_w / b.tile_x, th = b.shown_h / b.tile_x;
        const Image small = resample(sheet, tw, th);
        for (int j = 0; j < b.tile_y; ++j) {
            for (int i = 0; i < b.tile_x; ++i)
                draw_on_checker(img, small, tx + i * tw, top + j * th);
        }
        draw_frame_outline(img, tx, top, tw * b.tile_x, th * b.tile_y);
        // Painted after the tiles and the outline, since it lies on top of the first tile.
        fill_rect(img, tx, top, text_width("TILED", 1) + 3, 10, SHADOW);
        draw_glyphs(img, tx + 2, top + 2, "TILED", 1, TEXT);
    }
}

}  // namespace

// Plans every block, places them all, then draws them in input order. An empty list gives a 16 by
// 32 picture of plain background.
Image make_contact_sheet(const std::vector<Asset>& assets) {
    std::vector<Block> blocks;
    blocks.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        blocks.push_back(plan(assets[i], static_cast<int>(i)));
    }
    // Shelf packing: blocks left to right, a new shelf when the next one does not fit.
    struct Place {
        int x;
        int y;
    };
    std::vector<Place> places;
    int x = MARGIN, y = MARGIN, shelf_h = 0, width = 0;
    for (const Block& b : blocks) {
        // The first test keeps a block that is wider than the limit from opening a new shelf when
        // it already stands at the start of one. Such a block makes the picture wider than
        // MAX_WIDTH.
        if (x > MARGIN && x + b.width > MAX_WIDTH - MARGIN) {
            x = MARGIN;
            y += shelf_h + BLOCK_GAP;
            shelf_h = 0;
        }
        // One place per block in the same order, so the drawing loop can use one index for both.
        places.push_back({x, y});
        width = std::max(width, x + b.width);
        x += b.width + BLOCK_GAP;
        // The tallest block on the shelf decides where the next shelf begins.
        shelf_h = std::max(shelf_h, b.height);
    }
    const int height = y + shelf_h + MARGIN;
    Image out(std::min(width + MARGIN, Image::MAX_SIDE), std::min(height, Image::MAX_SIDE),
              BACKGROUND);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        draw_block(out, blocks[i], places[i].x, places[i].y);
    return out;
}

}  // namespace art
