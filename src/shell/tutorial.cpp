/*
 * Runs the tutorial panel: a column of texts, a demonstration stage and buttons, with a private
 * campaign and colony map behind the stage. Opening builds all of it; after that each page change
 * rewrites the texts, drops the map's selections and has the scenes object stage the demonstration
 * anew. Frame steps and overlay drawing go to that same object, which reads the panel's map, stage
 * and campaign, so these must exist before the first page is shown. The choice to hide the
 * tutorial travels through the portal, whose replies reach the panel by handle, and is tied to the
 * account seen at opening.
 */
#include "shell/tutorial.hpp"

#include <algorithm>
#include <utility>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"
#include "engine/canvas.hpp"
#include "engine/containers.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

constexpr float MARGIN = 18.0F;
constexpr float SPACING = 10.0F;
constexpr float BUTTON_HEIGHT = 44.0F;
constexpr Color BACKGROUND{0.03F, 0.05F, 0.09F, 1.0F};  // opaque: the menu stays hidden
constexpr Color HINT_AMBER{1.0F, 0.8F, 0.35F, 1.0F};
// N_ marks the source text; both failure replies pass it through tr() when they show it.
constexpr const char* STORE_FAILED =
    N_("Tercihiniz kaydedilemedi. Bağlantıyı kontrol edip yeniden deneyin.");

// The area of the demonstration: its children fill it and are clipped to it.
class DemoStage : public Control {
  public:
    DemoStage() : Control("Stage") {}
    bool clips_contents() const override { return true; }
    // Each shown child gets the stage's whole rectangle, so the map, the route chart and the
    // overlay lie exactly on top of one another and share one origin.
    void layout() override {
        for (Control* child : shown_controls()) {
            child->set_rect(rect());
            child->layout();
        }
    }
};

// The overlay over the stage whose drawing is the scenes'.
class DemoCursor : public Control {
  public:
    // The overlay covers the whole stage but is there just to be looked at, so it takes no mouse
    // input. The bare owner pointer relies on the overlay hanging below the tutorial in the tree.
    explicit DemoCursor(const tutorial& owner) : Control("Cursor"), owner_(&owner) {
        set_mouse_filter(MouseFilter::ignore);
    }
    void draw(Canvas& canvas) const override { owner_->draw_demo(canvas); }

  private:
    const tutorial* owner_;
};

// A reply that lacks "ok" counts as a failed one.
bool reply_ok(const Dict& reply) {
    return get_bool(reply, "ok", false);
}

}  // namespace

// The index is the page number, and the scenes choose their staging by that same number: entry 9,
// the nurse, goes with case 9 there. Moving or inserting a lesson therefore means renumbering
// those cases. With fewer entries than PAGE_COUNT the rest would hold null texts.
const tutorial::Lesson tutorial::LESSONS[PAGE_COUNT] = {
    {N_("GEZEGEN GÖRÜNÜMÜ"),
     N_("Üst çubuktaki GÖRÜNÜM seçicisiyle hangi dünyanın yüzeyini izleyeceğinizi seçin: Mars ana "
        "koloninizdir, Aster, Kora ve Vesper sektör dünyalarıdır. Haritayı sürükleyerek kaydırın, "
        "fare tekerleğiyle yakınlaştırın."),
     N_("İpucu: Görünüm değişince harita o dünyanın kolonisini gösterir.")},
    {N_("İNSAN SEÇME VE YÜRÜTME"),
     N_("Bir insanı sol tıkla seçin; Ctrl ile tıklayarak ya da sürükleyip kutu çizerek birden çok "
        "kişi seçin. Seçtiklerinizi yürütmek için hedef hücreye sağ tıklayın. Dokunmatik ekranda "
        "dokunarak seçip hedefe dokunun."),
     N_("İpucu: Sol tık seçer, sağ tık gönderir.")},
    {N_("İŞÇİYLE TESİS KURMA"),
     N_("Bir işçi seçin, yapı çubuğundan bir tesis seçip haritada yerini belirleyin. Çoğu tesis 40 "
        "demir, 30 taş, 5 su ve 5 oksijen ister; işçi alana yürür ve inşaat tamamlanana kadar "
        "çalışır."),
     N_("İpucu: İnşaat çubuğu dolunca tesis çalışmaya başlar.")},
    {N_("KÖYLÜ, TARLA VE ÜRETİM"),
     N_("Su Üretim Tesisi çevresinde bir göl açar ve toprağı yeşertir; yeşeren toprağa tarla (20 "
        "demir, 25 taş, 10 su) kurulur. Köylüleri tarlaya göndererek yiyecek üretin. Oksijen "
        "tesisleri su harcar, su ve oksijen azalırsa koloni uyarılır."),
     N_("İpucu: Tarlalar yalnızca yeşermiş toprakta verim verir.")},
    {N_("YERLİ ÜRETME VE GÖREVLENDİRME"),
     N_("Size katılan bir yerli köyünü seçin ve çadırından yerli yetiştirin: her yerli 9 yiyecek, "
        "4 su ve 4 oksijen ister. Yerlileri tesislere sağ tıklayarak görevlendirin; yerel işçiler "
        "tesisin üretimine ek katkı verir."),
     N_("İpucu: Köyü seçip eğitim düğmesine basın, sonra yerliyi tesise gönderin.")},
    {N_("PİLOT VE GEMİ KALDIRMA"),
     N_("Bir pilot yetiştirin (18 yiyecek, 8 su, 8 oksijen, 20 demir) ve fırlatma rampasındaki "
        "gemiye sağ tıklayarak bindirin. Pilotu olan gemi seçildiğinde eylem düğmelerinden kalkış "
        "emri verilir."),
     N_("İpucu: Pilotsuz gemi kalkamaz.")},
    {N_("FİLO VE GEZEGENLER ARASI UÇUŞ"),
     N_("Birden çok gemiyi seçerek filo oluşturun. Uçuş planlayıcısında hedef gezegeni seçin; "
        "yakıt ve menzil yetiyorsa filo yola çıkar. Varışta yörüngede savaş başlar ya da gemiler "
        "yüzeye iner."),
     N_("İpucu: Planlayıcı yakıtı yetmeyen gemileri kırmızıyla gösterir.")},
    {N_("SAVAŞ, SAVUNMA VE ONARIM"),
     N_("Askerlerinizi seçip düşmana sağ tıklayarak saldırtın. Savunma kuleleri koloniyi korur; "
        "saldırı olduğunda siren çalar ve ekranın üstünde uyarı çıkar. Hasarlı tesisleri "
        "teknisyenler onarır."),
     N_("İpucu: Saldırı uyarısında hemen askerlerinizi toplayın.")},
    {N_("KARGO İLE YENİ KOLONİ"),
     N_("Kargo gemisine işçi, malzeme ve yakıt yükleyin ve boş bir gezegene uçun. Yüzeye "
        "indiğinizde koloni kurma eylemiyle yeni bir Koloni Merkezi kurulur; yeni koloni kendi "
        "stoğuyla büyür."),
     N_("İpucu: Yeni koloni için kargoya yeterli demir ve taş koyun.")},
    {N_("HEMŞİREYLE YARALI İYİLEŞTİRME"),
     N_("Yaralı bir insanı iyileştirmek için hemşireyi seçip yaralıya sağ tıklayın; hemşire yanına "
        "yürür ve saniyede 5 can iyileştirir. Teknisyenler aynı şekilde robotları, tesisleri ve "
        "gemileri onarır."),
     N_("İpucu: Otomatik bakım açıkken hemşireler yaralıları kendileri bulur.")},
    {N_("TEKNOLOJİ, ELİTLER VE ARAŞTIRMA"),
     N_("Teknoloji Merkezi kurun ve seviyesini yükseltin. Elitler (30 yiyecek, 8 su, 8 oksijen, 15 "
        "demir) merkezde çalışarak araştırmayı yürütür; silah, zırh, motor ve reaktör "
        "araştırmaları sırayla kuyrukta tamamlanır."),
     N_("İpucu: Kuyruktaki araştırmanın kalan süresi merkezin üstünde görünür.")},
    {N_("BAĞIMSIZ KOLONİLER VE ÜRETİM"),
     N_("Her Koloni Merkezinin kendi eğitim kuyruğu vardır. Bir merkezi seçip eğitim emri "
        "verdiğinizde yeni insan o merkezin yanında çıkar; böylece uzak kolonileri ayrı ayrı "
        "büyütürsünüz."),
     N_("İpucu: Eğitim için önce doğru merkezi seçin.")},
    {N_("SİVİLLERİ KORUYARAK FETİH"),
     N_("Düşman kolonisine saldırırken silahlı tehditleri hedefleyin; silahsız siviller korunur ve "
        "fetihten sonra size katılır. Son Koloni Merkezi ele geçince koloni sizin olur."),
     N_("İpucu: Sivillere saldırmayın, silahlı birimleri seçerek hedefleyin.")},
    {N_("ARA DURAKLI UZAY YOLCULUĞU"),
     N_("Düşük motor ve reaktör seviyesiyle gemiler yalnızca komşu dünyaya uçabilir ve her durakta "
        "yakıt ikmali yapar. Uçtan uca doğrudan uçuş için Motor 5 ve Reaktör 5 gerekir."),
     N_("İpucu: Ara duraklarda yakıt alarak uzak dünyalara ulaşın.")},
};

tutorial::tutorial(std::shared_ptr<const colony_art> art, const Clock& clock)
    : Control("Tutorial"), art_(std::move(art)), clock_(&clock) {}

tutorial::~tutorial() = default;

// Meant to run once per panel, since it adds children without removing earlier ones. The first
// page comes after all the building, because show_page() writes through the label, button and map
// pointers unchecked.
void tutorial::open() {
    // Remembered so that may_store() can refuse a choice once another user has signed in while the
    // panel is open.
    account_id = portal ? portal->user_id() : 0;
    auto& margin = emplace_child<MarginContainer>("Margin", MARGIN);
    auto& column = margin.emplace_child<VBox>("Column");
    column.set_separation(SPACING);
    title = &column.emplace_child<Label>("Title");
    title->set_font_size(24.0F);
    title->set_color(screen_colors::HEADING_CYAN);
    explanation = &column.emplace_child<Label>("Explanation");
    explanation->set_font_size(17.0F);
    explanation->set_wrap(true);
    stage = &column.emplace_child<DemoStage>();
    stage->set_custom_minimum_size({0.0F, MIN_STAGE_HEIGHT});
    stage->set_expand(true);
    hint = &column.emplace_child<Label>("Hint");
    hint->set_wrap(true);
    hint->set_color(HINT_AMBER);
    no_again =
        &column.emplace_child<CheckBox>("NoAgain", tr("Bir daha gösterme (bu kullanıcı hesabı)"));
    no_again->toggled.connect(lifetime(), [this](bool on) { save_choice(on); });
    auto& row = column.emplace_child<HBox>("Buttons");
    row.set_separation(SPACING);
    previous = &row.emplace_child<Button>("Previous", tr("ÖNCEKİ"));
    next = &row.emplace_child<Button>("Next", tr("SONRAKİ"));
    finish = &row.emplace_child<Button>("Finish", tr("ÖĞRETİCİYİ KAPAT"));
    finish->set_expand(true);
    for (Button* b : {previous, next, finish})
        b->set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    // show_page() clamps its index, so stepping past either end would just show the same page
    // again.
    previous->pressed.connect(lifetime(), [this] { show_page(page - 1); });
    next->pressed.connect(lifetime(), [this] { show_page(page + 1); });
    finish->pressed.connect(lifetime(), [this] { close_tutorial(); });

    // A throw-away campaign: it can never write a save.
    campaign::Options options;
    options.seed = DEMO_SEED;
    options.storage = false;
    options.clock = clock_;
    demo = std::make_shared<vortana::campaign>(options);
    demo->save_path.clear();
    // No rival factions are made on the demonstration's sector.
    demo->bots.initialized = true;

    auto& demo_map = stage->emplace_child<colony_map>(art_);
    demo_map.set_mouse_filter(MouseFilter::ignore);
    // The map runs no frame steps of its own; the scenes set its clock and ask for each redraw,
    // which keeps the figures and the map on one time.
    demo_map.set_processing(false);
    demo_map.show_help = false;
    demo_map.home_key_enabled = false;
    demo_map.campaign = demo.get();
    // Hides the controls the map brought with it, so that its own drawing is what remains on the
    // stage.
    for (Node* child : demo_map.children()) {
        if (auto* control = dynamic_cast<Control*>(child)) control->set_visible(false);
    }
    map = &demo_map;
    // Added after the map, so the overlay lies above it. The route chart is later moved to index
    // 1, which pushes the overlay up to 2 and keeps it on top.
    cursor = &stage->emplace_child<DemoCursor>(*this);
    show_page(0);

    if (portal) {
        // Both wait for the stored choice: closing stores the box as it stands, so closing early
        // could overwrite a stored "hidden" with an unticked box. They are disabled before the
        // request, so even a reply that comes at once leaves them enabled.
        no_again->set_disabled(true);
        finish->set_disabled(true);
        const NodeHandle<tutorial> self = handle_of(*this);
        portal->tutorial_preference(std::nullopt, [self](const Dict& reply) {
            tutorial* panel = self.usable();
            if (!panel) return;
            panel->no_again->set_checked(get_bool(reply, "tutorial_hidden", false));
            panel->no_again->set_disabled(false);
            panel->finish->set_disabled(false);
        });
    }
}

void tutorial::show_page(int index) {
    // Keeps the index on a real lesson: -1 becomes 0 and 14 becomes 13. The title counts from one,
    // so page 13 reads 14 / 14.
    page = std::clamp(index, 0, PAGE_COUNT - 1);
    actor = Dict();
    const Lesson& lesson = LESSONS[page];
    title->set_text(trf("ÖĞRETİCİ %d / %d • ", page + 1, PAGE_COUNT) + tr(lesson.title));
    explanation->set_text(tr(lesson.explanation));
    hint->set_text(tr(lesson.hint));
    previous->set_disabled(page == 0);
    next->set_disabled(page == PAGE_COUNT - 1);
    // The selections are dropped before the scene is set up, because setup() selects the new
    // page's own person, ship, village or building; clearing afterwards would undo that.
    map->clear_people_selection();
    map->clear_ship_selection();
    map->selected_village = -1;
    map->selected_building = -1;
    scenes.setup(*this, page);
    queue_layout();
}

// The zoom falls as the stage grows: a height of 400 gives 1100 / 400 = 2.75, 150 gives 7.3 cut to
// 4.5, and 1000 gives 1.1 raised to 1.4. The floor on the height also prevents a division by zero
// while the stage has no size yet.
void tutorial::center_demo() {
    if (!map || !stage) return;
    const double height = std::max<double>(MIN_STAGE_HEIGHT, stage->size().y);
    // Set directly: the demonstration zooms in beyond the player's range.
    map->zoom = std::clamp(ZOOM_SPAN / height, MIN_DEMO_ZOOM, MAX_DEMO_ZOOM);
    // With ends at (7, 18) and (13, 18) the view centres on (10, 18).
    map->center_on((start + goal) * 0.5);
    map->prepare_redraw();
}

void tutorial::draw_demo(Canvas& canvas) const {
    if (stage) scenes.draw(canvas, stage->position());
}

// Asked again before each write, since the sign-in can change while the panel is open. The id must
// still be the one seen at opening, so one user's choice is not stored for another.
bool tutorial::may_store() const {
    return portal && portal->authenticated() && portal->user_id() == account_id;
}

// Runs when the box is toggled. The finish button is held too, so close_tutorial() cannot send a
// second write while this one is under way. A failed write leaves the box as it is and tells the
// player; closing then tries to store it again.
void tutorial::save_choice(bool hidden) {
    if (!may_store()) return;
    no_again->set_disabled(true);
    finish->set_disabled(true);
    const NodeHandle<tutorial> self = handle_of(*this);
    portal->tutorial_preference(hidden, [self](const Dict& reply) {
        tutorial* panel = self.usable();
        if (!panel) return;
        panel->no_again->set_disabled(false);
        panel->finish->set_disabled(false);
        if (!reply_ok(reply)) panel->hint->set_text(tr(STORE_FAILED));
    });
}

// Stores the box once more and closes when that succeeds. After a failure the button is relabelled
// and enabled, and save_failed makes the next press close without storing, so a lost connection
// cannot keep the player here. With no portal, or a changed account, it closes at once.
void tutorial::close_tutorial() {
    if (save_failed) {
        finish_close();
        return;
    }
    finish->set_disabled(true);
    if (!may_store()) {
        finish_close();
        return;
    }
    const NodeHandle<tutorial> self = handle_of(*this);
    portal->tutorial_preference(no_again->is_checked(), [self](const Dict& reply) {
        tutorial* panel = self.usable();
        if (!panel) return;
        if (!reply_ok(reply)) {
            panel->hint->set_text(tr(STORE_FAILED));
            panel->finish->set_caption(tr("KAYDETMEDEN KAPAT"));
            panel->finish->set_disabled(false);
            panel->save_failed = true;
            return;
        }
        panel->finish_close();
    });
}

void tutorial::finish_close() {
    // Listeners hear of the closing before the panel is queued for deletion, so they can still
    // read it.
    closed.emit();
    queue_free();
}

// Before open() there is no map, and nothing for the scenes to move.
void tutorial::process(double dt) {
    if (map) scenes.tick(dt);
}

void tutorial::layout() {
    for (Control* child : shown_controls()) {
        child->set_rect(rect());
        child->layout();
    }
}

void tutorial::draw(Canvas& canvas) const {
    canvas.draw_rect(rect(), BACKGROUND);
}

}  // namespace vortana
