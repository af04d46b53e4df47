// Screen geometry shared by the node tree, input events and controls: a point (or offset) and
// an axis-aligned rectangle, in pixels with the origin at the top left and y pointing down.
#pragma once

namespace vortana {

struct Point {
    float x = 0.0F;
    float y = 0.0F;

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
    constexpr Point& operator+=(Point b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    friend constexpr bool operator==(Point, Point) = default;
};

// A rectangle given by its top-left corner and its size; a negative size is empty.
struct Rect {
    Point position{};
    Point size{};

    constexpr float left() const { return position.x; }
    constexpr float top() const { return position.y; }
    constexpr float right() const { return position.x + size.x; }
    constexpr float bottom() const { return position.y + size.y; }
    constexpr bool empty() const { return size.x <= 0.0F || size.y <= 0.0F; }
    // Half-open: the left and top edges are inside, the right and bottom edges are not, so
    // rectangles that touch never both contain a point.
    constexpr bool contains(Point p) const {
        return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vortana
