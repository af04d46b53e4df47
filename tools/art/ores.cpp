// Resource deposits on the open ground: low, wide outcrops of iron, stone, gold and uranium ore,
// each cluster shaped by its own seed so that the four read apart at a glance.
#include <cmath>
#include <stdexcept>
#include <string>

#include "art/sheet.hpp"
#include "art/structure_parts.hpp"

namespace art {

namespace {

using namespace parts;

constexpr int CELL_W = 128;
constexpr int CELL_H = 96;
constexpr double PPU = 76.0;
constexpr double OUTLINE = 1.1;
// The map's box for a deposit (map units).
constexpr double BOX_W = 57.0, BOX_H = 42.0;

// A boulder placed by its screen-horizontal offset `across` and its depth toward the viewer
// `toward` (world units), so the layout reads straight off the screen.
struct Boulder {
    double across, toward, r, h;
};

Vec3 place(double across, double toward, double z) {
    const double k = std::sqrt(0.5);
    return {(across + toward) * k, (toward - across) * k, z};
}

// One outcrop layout shared by the kinds (varied by their seeds): a big rock in the middle,
// smaller ones spread to both sides so the cluster is wide, low and centred on the cell.
const Boulder LAYOUT[] = {
    {-0.08, -0.12, 0.3, 0.3}, {0.3, -0.05, 0.24, 0.24}, {-0.4, 0.02, 0.22, 0.2},
    {0.08, 0.22, 0.18, 0.16}, {0.58, 0.12, 0.13, 0.1},  {-0.62, -0.12, 0.13, 0.11},
    {-0.25, 0.26, 0.12, 0.1}, {0.38, -0.3, 0.12, 0.12},
};

void outcrop(Mesh& m, std::uint32_t seed, const Paint& rock, double roughness) {
    for (std::size_t i = 0; i < std::size(LAYOUT); ++i) {
        const Boulder& b = LAYOUT[i];
        const double jitter = unit3(static_cast<int>(i), 0, 0, seed) - 0.5;
        add_rock(m, place(b.across, b.toward, b.h * 0.35),
                 {b.r * (1.0 + 0.2 * jitter), b.r * (1.0 - 0.15 * jitter), b.h},
                 seed + static_cast<std::uint32_t>(i) * 17, rock, roughness);
    }
}

Mesh iron() {
    Mesh m;
    const int rust = add_blotches(m, 0.09, hex(0x3E1810), 0.8, 301);
    outcrop(m, 310, Paint(hex(0x8A3A26), 0.0, 0.25, rust), 0.26);
    // Metallic glints: small bright facets of raw ore catching the light.
    const Vec3 glints[] = {{-0.1, 0.05, 0.34}, {0.3, 0.08, 0.25}, {-0.4, 0.12, 0.2},
                           {0.1, 0.3, 0.17},   {-0.6, 0.0, 0.13}, {0.55, 0.2, 0.1}};
    for (std::size_t i = 0; i < std::size(glints); ++i) {
        add_rock(m, place(glints[i].x, glints[i].y, glints[i].z), {0.065, 0.055, 0.045},
                 320 + static_cast<std::uint32_t>(i), Paint(hex(0xB9BCC4), 0.15, 1.0), 0.3);
    }
    return m;
}

Mesh stone() {
    Mesh m;
    const int grain = add_grain(m, 0.06, 0.16, 331);
    outcrop(m, 340, Paint(hex(0xB8AC94), 0.0, 0.05, grain), 0.14);
    add_rock(m, place(-0.05, -0.05, 0.3), {0.14, 0.12, 0.1}, 350,
             Paint(hex(0xA49A88), 0.0, 0.05, grain), 0.14);
    return m;
}

Mesh gold() {
    Mesh m;
    const Rgb vein = hex(0xFFCE3A);
    const int veins = m.add_pattern([vein](Vec3 p, Vec3, Rgb base) {
        const double n = value_noise(p, 0.16, 361) * 0.7 + value_noise(p, 0.05, 362) * 0.3;
        const double d = std::abs(n - 0.5);
        return d < 0.035 ? vein * 1.15 : base * (0.92 + 0.16 * value_noise(p, 0.03, 363));
    });
    outcrop(m, 370, Paint(hex(0x6E6254), 0.0, 0.35, veins), 0.22);
    const Vec3 nuggets[] = {{-0.05, 0.1, 0.3}, {0.32, 0.12, 0.22}, {-0.42, 0.12, 0.2},
                            {0.2, -0.1, 0.28}, {0.05, 0.32, 0.13}, {0.6, 0.2, 0.08},
                            {-0.62, 0.0, 0.12}};
    for (std::size_t i = 0; i < std::size(nuggets); ++i) {
        add_rock(m, place(nuggets[i].x, nuggets[i].y, nuggets[i].z), {0.055, 0.05, 0.045},
                 380 + static_cast<std::uint32_t>(i), Paint(hex(0xF2BE2C), 0.3, 1.0), 0.3);
    }
    // Sparkles on the brightest nuggets.
    add_lamp(m, place(-0.04, 0.12, 0.36), 0.018, {1.0, 1.0, 0.85});
    add_lamp(m, place(0.22, -0.08, 0.34), 0.016, {1.0, 1.0, 0.85});
    return m;
}

// A glowing hexagonal crystal from base along dir.
void crystal(Mesh& m, Vec3 base, Vec3 dir, double len, double r) {
    const Vec3 d = normalized(dir);
    const Paint glow({0.45, 1.0, 0.35}, 0.8, 0.4);
    m.add_tube(base, base + d * len, r, r * 0.9, glow, 6, false);
    m.add_tube(base + d * len, base + d * (len + r * 2.2), r * 0.9, 0.0,
               Paint({0.8, 1.0, 0.6}, 0.9), 6, false);
}

Mesh uranium() {
    Mesh m;
    const int grain = add_grain(m, 0.05, 0.2, 391);
    outcrop(m, 400, Paint(hex(0x3C3E3A), 0.0, 0.2, grain), 0.24);
    struct C {
        Vec3 at, dir;
        double len, r;
    };
    // Positions and leans in layout terms (across, toward, z).
    const C crystals[] = {
        {{-0.12, -0.05, 0.26}, {-0.35, 0.1, 1.0}, 0.2, 0.045},
        {{-0.02, -0.02, 0.26}, {0.3, 0.15, 1.0}, 0.16, 0.04},
        {{0.3, 0.0, 0.2}, {0.4, 0.2, 1.0}, 0.13, 0.035},
        {{-0.4, 0.08, 0.16}, {-0.5, 0.2, 1.0}, 0.12, 0.035},
        {{0.08, 0.25, 0.12}, {0.1, 0.5, 1.0}, 0.09, 0.03},
        {{0.55, 0.12, 0.08}, {0.5, 0.1, 1.0}, 0.08, 0.028},
        {{-0.6, -0.1, 0.09}, {-0.5, 0.0, 1.0}, 0.08, 0.028},
        {{0.4, -0.28, 0.1}, {0.2, -0.3, 1.0}, 0.09, 0.03},
    };
    for (const C& c : crystals) {
        const Vec3 lean = place(c.dir.x, c.dir.y, c.dir.z);
        crystal(m, place(c.at.x, c.at.y, c.at.z), lean, c.len * 1.5, c.r * 1.35);
    }
    return m;
}

}  // namespace

Asset make_ores_sheet() {
    using Builder = Mesh (*)();
    const Builder builders[] = {iron, stone, gold, uranium};
    Sheet sheet("colony/ores-v05.png", 4, 1, CELL_W, CELL_H);
    const std::vector<Frame> frames = render_all(sheet.count(), [&](int i) {
        return render_trimmed(builders[i](), PPU, CELL_W + 40, CELL_H + 60, OUTLINE, 0.08);
    });
    for (int i = 0; i < sheet.count(); ++i) {
        const Frame& f = frames[static_cast<std::size_t>(i)];
        // Low and wide: the box's width must bind, so every deposit comes out at one scale.
        if (f.image.height() * BOX_W > f.image.width() * BOX_H ||
            std::abs(f.center_error()) > 3.0) {
            throw std::runtime_error("colony/ores-v05.png: frame " + std::to_string(i) +
                                     " is too tall or off its foot (" +
                                     std::to_string(f.image.width()) + "x" +
                                     std::to_string(f.image.height()) + ", off by " +
                                     std::to_string(f.center_error()) + ")");
        }
        sheet.put(i, f.image);
    }
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
