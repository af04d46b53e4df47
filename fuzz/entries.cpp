#include "fuzz/entries.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/campaign.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "engine/audio.hpp"
#include "engine/font.hpp"
#include "engine/image.hpp"
#include "online/colony_stream.hpp"
#include "online/online_delta.hpp"
#include "simulation/colony_model.hpp"

namespace vortana::fuzz {
namespace {

// A property every reader promises (what it wrote, it reads back the same): breaking it is a
// finding like a crash, so the fuzzer must stop there.
void require(bool holds) {
    if (!holds) std::abort();
}

ManualClock& fixed_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// One folder per process for the save file the campaign reads; removed at exit.
class ScratchFolder {
  public:
    ScratchFolder() {
        path_ = (std::filesystem::temp_directory_path() /
                 ("vortana-fuzz-" + std::to_string(::getpid())))
                    .string();
        make_dirs(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const std::string& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path();
}

// Each line of the input, as a peer sends one packet per frame.
template <class Visit>
void each_line(std::string_view bytes, Visit visit) {
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        visit(bytes.substr(0, end));
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
}

constexpr std::array<Target, 9> TARGETS = {{
    {"json", json_text},
    {"snapshot", colony_snapshot},
    {"save", campaign_save},
    {"png", png_image},
    {"wav", wav_clip},
    {"mp3", mp3_clip},
    {"font", font_file},
    {"delta", state_delta},
    {"stream", colony_view_stream},
}};

}  // namespace

void json_text(std::string_view bytes) {
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok()) return;
    const JsonResult again = parse_json(to_json(parsed.value));
    require(again.ok() && again.value == parsed.value);
}

void colony_snapshot(std::string_view bytes) {
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok()) return;
    colony_model model(fixed_clock());
    if (!model.restore(parsed.value)) return;
    // What was restored must be writable again, as the next save writes it.
    const JsonResult written = parse_json(to_json(model.data()));
    require(written.ok());
}

void campaign_save(std::string_view bytes) {
    const std::string path = join_path(scratch_folder(), "save.json");
    remove_file(path + ".bad");
    if (!write_file_atomic(path, bytes)) std::abort();
    campaign game(campaign::Options{81021, true, &fixed_clock()});
    game.save_path = path;
    game.load_progress();
    game.save_data();
}

void png_image(std::string_view bytes) {
    const ImageResult decoded = Image::decode_png(bytes);
    if (!decoded.ok()) return;
    const ImageResult again = Image::decode_png(decoded.image.encode_png());
    require(decoded.image.empty() ? !again.ok() : again.ok() && again.image == decoded.image);
    decoded.image.trim();
}

void wav_clip(std::string_view bytes) {
    const AudioClipResult decoded = AudioClip::decode_wav(bytes);
    if (!decoded.ok()) return;
    const AudioClipResult again = AudioClip::decode_wav(decoded.clip.encode_wav());
    require(again.ok() && again.clip.sample_rate() == decoded.clip.sample_rate() &&
            again.clip.channels() == decoded.clip.channels() &&
            std::ranges::equal(again.clip.samples(), decoded.clip.samples()));
}

void mp3_clip(std::string_view bytes) {
    const AudioClipResult decoded = AudioClip::decode_mp3(bytes);
    if (decoded.ok()) require(decoded.clip.valid());
}

void font_file(std::string_view bytes) {
    const FontResult loaded = Font::from_bytes(std::string(bytes), "fuzz");
    if (!loaded.ok()) return;
    const Font& font = *loaded.font;
    // Turkish letters, digits, punctuation and a code point no font has.
    static constexpr std::string_view TEXT = "Gemi İstasyonu: ğüşıöç ĞÜŞÖÇ 0123 ?!\n\U0010FFFD";
    font.measure(TEXT, 14.0F);
    font.wrap(TEXT, 14.0F, 60.0F);
    font.layout_line("AV Ta yı", 22.0F);
    font.missing_glyphs(TEXT);
    GlyphAtlasOptions options;
    options.base_size = 12.0F;
    options.padding = 2;
    options.max_width = 256;
    font.build_atlas_for_text("Aağ?W", options);
}

void state_delta(std::string_view bytes) {
    online_delta decoder;
    each_line(bytes, [&decoder](std::string_view line) {
        const JsonResult packet = parse_json(line);
        if (!packet.ok()) return;
        const std::string before = to_json(decoder.baseline);
        const std::int64_t sequence = decoder.acknowledged;
        const Dict view = decoder.decode(packet.value);
        if (decoder.refusal() != DeltaRefusal::none) {
            // A refused packet leaves the decoder as it was.
            require(view.empty() && decoder.acknowledged == sequence &&
                    to_json(decoder.baseline) == before);
            return;
        }
        // The client writes what it applies into its own records.
        require(parse_json(to_json(view)).ok());
    });
}

void colony_view_stream(std::string_view bytes) {
    colony_stream decoder;
    each_line(bytes, [&decoder](std::string_view line) {
        const JsonResult packet = parse_json(line);
        if (!packet.ok()) return;
        const std::string before = to_json(decoder.baseline);
        const std::int64_t sequence = decoder.sequence;
        const std::int64_t base = decoder.baseline_sequence;
        const Dict view = decoder.decode(packet.value);
        if (view.empty()) {
            require(decoder.sequence == sequence && decoder.baseline_sequence == base &&
                    to_json(decoder.baseline) == before);
            return;
        }
        require(parse_json(to_json(view)).ok());
    });
}

std::span<const Target> targets() {
    return TARGETS;
}

const Target* find_target(std::string_view name) {
    for (const Target& t : TARGETS) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace vortana::fuzz
