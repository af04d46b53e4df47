/*
 * Turns PNG sheets into lists of ArtFrame: a path is resolved against the asset root, decoded into
 * a CPU image, uploaded as a texture and cut into regions that share both. The constructor runs
 * this for the whole map through load_all(), after which building and ore frames are looked up by
 * kind. The uniform sets are cropped back out of the loaded people frames, recoloured and packed
 * into a new strip. Each texture made on the way is recorded in owned_, which the destructor and
 * the move operations use to release it exactly once.
 */
#include "colony_screen/colony_art.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/project_settings.hpp"

namespace vortana {
namespace {

// Transparent columns between the frames of a recoloured set, so smooth filtering at a
// frame's edge never picks up its neighbour.
constexpr int UNIFORM_GAP = 2;

// As many kinds as the sheet gave frames.
void file_under_kinds(const std::vector<ArtFrame>& frames, std::span<const std::string_view> kinds,
                      std::map<std::string, ArtFrame, std::less<>>& into) {
    // Frames and names are paired by position, so the kinds list must follow the order of the
    // sheet. With 3 frames and 12 kinds only the first 3 names are filed, and surplus frames are
    // dropped.
    const std::size_t n = std::min(frames.size(), kinds.size());
    for (std::size_t i = 0; i < n; ++i)
        into.insert_or_assign(std::string(kinds[i]), frames[i]);
}

ArtFrame find_kind(const std::map<std::string, ArtFrame, std::less<>>& frames,
                   std::string_view kind) {
    // The transparent std::less<> lets a string_view be looked up without building a std::string.
    const auto it = frames.find(kind);
    return it == frames.end() ? ArtFrame{} : it->second;
}

}  // namespace

float ArtFrame::alpha_at(int px, int py) const {
    // The bounds are those of the trimmed region, not of the sheet, since a pixel just outside the
    // region can belong to a neighbouring frame.
    if (!sheet || px < 0 || py < 0 || px >= region.width || py >= region.height) return 0.0F;
    return static_cast<float>(sheet->pixel(region.x + px, region.y + py).a) / 255.0F;
}

colony_art::colony_art(TextureRegistry& textures, std::optional<std::string> asset_root)
    : textures_(&textures), asset_root_(asset_root ? std::move(*asset_root) : install_dir()) {
    if (!project_settings::server_authority()) load_all();
}

colony_art::~colony_art() {
    release_textures();
}

// owned_ is exchanged for an empty list so that the destructor of the moved-from object releases
// nothing. textures_ is only copied, so both objects then point to the same registry.
colony_art::colony_art(colony_art&& other) noexcept
    : buildings(std::move(other.buildings)),
      people(std::move(other.people)),
      ground(std::move(other.ground)),
      desert(std::move(other.desert)),
      pad(std::move(other.pad)),
      ship(std::move(other.ship)),
      cargo_ship(std::move(other.cargo_ship)),
      flight_ships(std::move(other.flight_ships)),
      lake(std::move(other.lake)),
      ores(std::move(other.ores)),
      natives(std::move(other.natives)),
      enemy_infantry(std::move(other.enemy_infantry)),
      robots(std::move(other.robots)),
      nurses(std::move(other.nurses)),
      technicians(std::move(other.technicians)),
      pilots(std::move(other.pilots)),
      aa_parts(std::move(other.aa_parts)),
      aa_heads(std::move(other.aa_heads)),
      textures_(other.textures_),
      asset_root_(std::move(other.asset_root_)),
      owned_(std::exchange(other.owned_, {})) {}

colony_art& colony_art::operator=(colony_art&& other) noexcept {
    if (this == &other) return *this;
    // The old textures go first, while textures_ still names the registry they were made in; the
    // assignments below overwrite both the registry pointer and the ids.
    release_textures();
    buildings = std::move(other.buildings);
    people = std::move(other.people);
    ground = std::move(other.ground);
    desert = std::move(other.desert);
    pad = std::move(other.pad);
    ship = std::move(other.ship);
    cargo_ship = std::move(other.cargo_ship);
    flight_ships = std::move(other.flight_ships);
    lake = std::move(other.lake);
    ores = std::move(other.ores);
    natives = std::move(other.natives);
    enemy_infantry = std::move(other.enemy_infantry);
    robots = std::move(other.robots);
    nurses = std::move(other.nurses);
    technicians = std::move(other.technicians);
    pilots = std::move(other.pilots);
    aa_parts = std::move(other.aa_parts);
    aa_heads = std::move(other.aa_heads);
    textures_ = other.textures_;
    asset_root_ = std::move(other.asset_root_);
    owned_ = std::exchange(other.owned_, {});
    return *this;
}

void colony_art::load_all() {
    flight_ships = slice(sheet_path("ship-headings-v0227.png"), 4, 2);
    robots = slice(sheet_path("robot-walk-v017.png"), 8, 4);
    aa_parts = slice(sheet_path("aa-tower-v017.png"), 4, 3);
    // Tower frame 0 doubles as a building sprite, because BUILDING_KINDS has no entry for the
    // tower.
    if (!aa_parts.empty()) buildings.insert_or_assign(std::string(AA_TOWER_KIND), aa_parts[0]);
    aa_heads = slice(sheet_path("aa-head-pitch-v017.png"), 8, 3);
    enemy_infantry = slice(sheet_path("enemy-infantry-v08.png"), 4, 1);
    if (auto frames = slice(sheet_path("cargo-ship-v08.png"), 1, 1); !frames.empty())
        cargo_ship = frames[0];
    natives = slice(sheet_path("natives-clean-v07.png"), 4, 3);
    file_under_kinds(slice(sheet_path("buildings.png"), 4, 3), BUILDING_KINDS, buildings);
    people = slice(sheet_path("people.png"), PEOPLE_COLUMNS, 5);
    nurses = slice(sheet_path("nurse-walk-v0240.png"), 4, 4);
    // Both uniform sets read people, so the people sheet has to be sliced before this point;
    // without it they come back empty.
    technicians = uniform_frames(TECHNICIAN_ROW, TECHNICIAN_UNIFORM);
    pilots = uniform_frames(PILOT_ROW, PILOT_UNIFORM);
    // The ground is tiled by texture coordinates, so it must wrap.
    ground = texture(sheet_path("ground.png"), {.repeat = true});
    desert = texture(sheet_path("mars-ground-v05.png"), {.repeat = true});
    if (auto frames = slice(sheet_path("lake-v05.png"), 1, 1); !frames.empty()) lake = frames[0];
    file_under_kinds(slice(sheet_path("ores-v05.png"), 4, 1), ORE_KINDS, ores);
    file_launch_frames(slice(sheet_path("launch.png"), 2, 1));
}

void colony_art::file_launch_frames(const std::vector<ArtFrame>& frames) {
    // Pad and ship come as a pair; any other layout is a wrong sheet, not a partial one.
    if (frames.size() == 2 && frames[0] && frames[1]) {
        pad = frames[0];
        ship = frames[1];
    } else {
        pad = {};
        ship = {};
    }
}

std::vector<ArtFrame> colony_art::slice(std::string_view path, int columns, int rows,
                                        TextureOptions options) {
    // The counts are divisors below, so zero or negative ones are turned away here.
    if (project_settings::server_authority() || columns <= 0 || rows <= 0) return {};
    const std::shared_ptr<const Image> sheet = load_image(resolve(path));
    if (!sheet) return {};
    const TextureId id = make_texture(*sheet, options);
    if (!id) return {};

    const double width = sheet->width();
    const double height = sheet->height();
    // Every value with real division, then cut: a sheet that does not divide evenly loses its
    // last pixels rather than giving cells of different sizes.
    const int cell_w = static_cast<int>(width / columns);
    // A sheet 100 pixels wide in 8 columns gives cells 12 wide starting at 0, 12, 25, 37 and so
    // on; the start follows the exact 12.5 step, so the error does not add up across the row.
    const int cell_h = static_cast<int>(height / rows);
    std::vector<ArtFrame> frames;
    frames.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const ImageRect cell{static_cast<int>(x * width / columns),
                                 static_cast<int>(y * height / rows), cell_w, cell_h};
            // A fully transparent cell still yields a frame, so that frame y * columns + x belongs
            // to that cell: in 8 columns, row 2, column 3 is frame 19.
            const ImageRect used = sheet->used_rect(cell);
            frames.push_back({id, used.empty() ? cell : used, sheet});
        }
    }
    return frames;
}

ArtFrame colony_art::texture(std::string_view path, TextureOptions options) {
    if (project_settings::server_authority()) return {};
    const std::shared_ptr<const Image> image = load_image(resolve(path));
    if (!image) return {};
    const TextureId id = make_texture(*image, options);
    if (!id) return {};
    return {id, {0, 0, image->width(), image->height()}, image};
}

std::vector<ArtFrame> colony_art::uniform_frames(int row, Color uniform) {
    if (row < 0) return {};
    std::vector<Image> images;
    for (int i = 0; i < UNIFORM_FRAMES; ++i) {
        // Row 1 covers people frames 8 to 15, row 3 frames 24 to 31. Because the loop stops at a
        // gap, the size of the set alone tells has_technicians() and has_pilots() whether it is
        // complete.
        const std::size_t index = static_cast<std::size_t>(row) * PEOPLE_COLUMNS + i;
        if (index >= people.size() || !people[index]) break;
        const ArtFrame& source = people[index];
        Image image = source.sheet->crop(source.region);
        const int frame_height = image.height();
        // The crop is already trimmed, so the top fifth spared as the head is measured from the
        // first visible row of the figure, not from the top of its cell.
        image.recolor(
            [frame_height](int, int y, Color c) { return is_uniform_cloth(y, frame_height, c); },
            [uniform](int, int, Color c) { return uniform_shade(c, uniform); });
        images.push_back(std::move(image));
    }
    if (images.empty()) return {};

    // One strip per set, so the set is a single texture like a sheet.
    int strip_w = 0;
    int strip_h = 0;
    for (const Image& image : images) {
        strip_w += image.width();
        strip_h = std::max(strip_h, image.height());
    }
    // Gaps stand only between frames: 8 images need 7 gaps, which is 14 extra columns.
    strip_w += UNIFORM_GAP * static_cast<int>(images.size() - 1);
    auto strip = std::make_shared<Image>(strip_w, strip_h);
    std::vector<ImageRect> regions;
    int x = 0;
    for (const Image& image : images) {
        // Images are aligned at the top; a shorter one leaves rows below it that its region
        // excludes.
        strip->blit(image, x, 0);
        regions.push_back({x, 0, image.width(), image.height()});
        x += image.width() + UNIFORM_GAP;
    }
    const TextureId id = make_texture(*strip, {});
    if (!id) return {};
    // The strip lives on as the CPU image of the set, which alpha_at() reads. It is moved only now
    // because make_texture() still needed it.
    std::shared_ptr<const Image> sheet = std::move(strip);
    std::vector<ArtFrame> frames;
    frames.reserve(regions.size());
    for (const ImageRect& region : regions)
        frames.push_back({id, region, sheet});
    return frames;
}

bool colony_art::is_uniform_cloth(int row_in_frame, int frame_height, Color pixel) {
    if (!(pixel.a > 0.1F)) return false;
    // Skin, hair and the head live in the top fifth.
    if (!(static_cast<double>(row_in_frame) > 0.2 * static_cast<double>(frame_height)))
        return false;
    // Grey (0.5, 0.5, 0.5) has saturation 0 and passes. A skin tone such as (0.8, 0.6, 0.5) has
    // saturation 0.375, under the limit, and is kept out only by its blue, 0.5 against the
    // required 0.704.
    return pixel.to_hsv().s < 0.38F && pixel.b >= 0.88F * pixel.r;
}

Color colony_art::uniform_shade(Color pixel, Color uniform) {
    // Brightness 0.5 gives shade 0.85, and from about 0.59 upwards the full uniform colour is
    // used. The floor of 0.12 keeps black folds tinted.
    const float shade = std::clamp(pixel.to_hsv().v * 1.7F, 0.12F, 1.0F);
    return {uniform.r * shade, uniform.g * shade, uniform.b * shade, pixel.a};
}

ArtFrame colony_art::building_frame(std::string_view kind) const {
    return find_kind(buildings, kind);
}

ArtFrame colony_art::ore_frame(std::string_view kind) const {
    return find_kind(ores, kind);
}

std::string colony_art::sheet_path(std::string_view file) const {
    return join_path(SHEET_FOLDER, file);
}

std::string colony_art::resolve(std::string_view path) const {
    if (std::filesystem::path(path).is_absolute()) return std::string(path);
    return join_path(asset_root_, path);
}

std::shared_ptr<const Image> colony_art::load_image(const std::string& path) const {
    ImageResult loaded = Image::load_png(path);
    if (!loaded.ok() || loaded.image.empty()) {
        // file_exists() only picks the wording: a file that is there but cannot be decoded reports
        // the loader's error, an absent one is reported as missing.
        log_warning(file_exists(path) ? "colony art: " + path + ": " + loaded.error
                                      : "colony art: missing " + path);
        return nullptr;
    }
    return std::make_shared<const Image>(std::move(loaded.image));
}

TextureId colony_art::make_texture(const Image& image, TextureOptions options) {
    const TextureId id = textures_->create(image, options);
    // A failed creation is not recorded, so release_textures() meets only valid ids.
    if (id) owned_.push_back(id);
    return id;
}

void colony_art::release_textures() {
    for (const TextureId id : owned_)
        textures_->release(id);
    // Emptied so that a repeated call releases no id twice.
    owned_.clear();
}

}  // namespace vortana
