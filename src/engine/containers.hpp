// Containers that place their children: vertical and horizontal boxes, a grid, a wrapping
// row, margins, centring and a clipped scroll box.
#pragma once

#include <string>
#include <vector>

#include "engine/control.hpp"

namespace vortana {

// A column (vertical) or row of children at their minimum size along the axis, separated by
// `separation`, each as wide (tall) as the box; spare room goes in equal parts to the
// children that expand.
class BoxContainer : public Control {
  public:
    BoxContainer(std::string name, bool vertical) : Control(std::move(name)), vertical_(vertical) {}
    void set_separation(float s);
    float separation() const { return separation_; }
    bool is_vertical() const { return vertical_; }
    void layout() override;

  protected:
    Point content_minimum_size() const override;

  private:
    float separation_ = 4.0F;
    bool vertical_;
};

class VBox : public BoxContainer {
  public:
    explicit VBox(std::string name = {}) : BoxContainer(std::move(name), true) {}
};

class HBox : public BoxContainer {
  public:
    explicit HBox(std::string name = {}) : BoxContainer(std::move(name), false) {}
};

// Children fill the cells of `columns` columns row by row; a column is as wide as its widest
// child, a row as tall as its tallest.
class Grid : public Control {
  public:
    explicit Grid(std::string name = {}, int columns = 1);
    void set_columns(int columns);
    int columns() const { return columns_; }
    void set_separation(float horizontal, float vertical);
    void layout() override;

  protected:
    Point content_minimum_size() const override;

  private:
    int columns_;
    float h_separation_ = 4.0F;
    float v_separation_ = 4.0F;
};

// A row that wraps: children at their minimum size left to right, a new line when the next
// one would pass the right edge (a child wider than the row still gets a line of its own).
// Its minimum height is that of the lines at its current width.
class FlowContainer : public Control {
  public:
    explicit FlowContainer(std::string name = {}) : Control(std::move(name)) {}
    void set_separation(float horizontal, float vertical);
    void layout() override;

  protected:
    Point content_minimum_size() const override;

  private:
    // The children's rects for a row width (when rects is given); the total height.
    float place(float width, std::vector<Rect>* rects) const;
    float h_separation_ = 4.0F;
    float v_separation_ = 4.0F;
};

// Children fill the rect less the margins.
class MarginContainer : public Control {
  public:
    explicit MarginContainer(std::string name = {}, float all = 0.0F);
    void set_margins(float left, float top, float right, float bottom);
    void layout() override;

  protected:
    Point content_minimum_size() const override;

  private:
    float left_, top_, right_, bottom_;
};

// Children at their minimum size in the middle of the rect.
class CenterContainer : public Control {
  public:
    explicit CenterContainer(std::string name = {}) : Control(std::move(name)) {}
    void layout() override;

  protected:
    Point content_minimum_size() const override;
};

// A window onto content taller or wider than itself: the first shown child control is the
// content, at least as large as the box and at least its minimum size, moved by -offset;
// drawing and mouse hits are clipped to the box. The wheel scrolls by `wheel_step` pixels.
// Its own minimum size is only the custom one (content does not grow the box).
class ScrollBox : public Control {
  public:
    explicit ScrollBox(std::string name = {}) : Control(std::move(name)) {}
    // Clamped to 0 .. content size - box size on the next layout and on every change.
    void set_offset(Point offset);
    Point offset() const { return offset_; }
    Point max_offset() const;
    void set_wheel_step(float step) { wheel_step_ = step; }
    bool clips_contents() const override { return true; }
    void layout() override;

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    Control* content() const;
    Point offset_{};
    float wheel_step_ = 40.0F;
};

}  // namespace vortana
