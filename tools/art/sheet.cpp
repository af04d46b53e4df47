/*
 * Allocates the whole grid image up front, then copies frames into it one cell at a time. Index
 * and size are checked before the copy, the border after it, so a border error is thrown with the
 * frame already in the sheet.
 */
#include "art/sheet.hpp"

#include <stdexcept>

namespace art {

Sheet::Sheet(std::string name, int columns, int rows, int cell_width, int cell_height)
    : name_(std::move(name)),
      columns_(columns),
      rows_(rows),
      cell_width_(cell_width),
      cell_height_(cell_height),
      image_(columns * cell_width, rows * cell_height) {}

void Sheet::put(int index, const vortana::Image& frame, int bottom_margin) {
    if (index < 0 || index >= count()) {
        throw std::runtime_error(name_ + ": frame " + std::to_string(index) + " out of the grid");
    }
    if (frame.width() > cell_width_ || frame.height() > cell_height_) {
        throw std::runtime_error(name_ + ": frame " + std::to_string(index) +
                                 " is larger than its cell");
    }
    // With 4 columns of 192 × 132 cells, index 5 is column 1, row 1: cx = 192, cy = 132.
    const int cx = (index % columns_) * cell_width_;
    const int cy = (index / columns_) * cell_height_;
    // Integer division leaves an odd spare pixel on the right.
    int x = cx + (cell_width_ - frame.width()) / 2;
    int y = cy + cell_height_ - bottom_margin - frame.height();
    // Without this case bottom_margin would shift a full-size frame up, out of its cell.
    if (frame.width() == cell_width_ && frame.height() == cell_height_) {
        x = cx;
        y = cy;
    }
    image_.blit(frame, x, y);
    // A visible pixel on the cell's border means the drawing was cut off by the cell.
    for (int i = 0; i < cell_width_; ++i) {
        // With bottom_margin 0, a smaller frame with a visible pixel in its lowest row fails here.
        for (int row : {cy, cy + cell_height_ - 1}) {
            if (image_.pixel(cx + i, row).a != 0) {
                throw std::runtime_error(name_ + ": frame " + std::to_string(index) +
                                         " touches its cell's top or bottom edge");
            }
        }
    }
    for (int j = 0; j < cell_height_; ++j) {
        for (int col : {cx, cx + cell_width_ - 1}) {
            if (image_.pixel(col, cy + j).a != 0) {
                throw std::runtime_error(name_ + ": frame " + std::to_string(index) +
                                         " touches its cell's left or right edge");
            }
        }
    }
}

}  // namespace art
