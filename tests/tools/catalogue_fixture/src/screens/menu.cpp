// Calls the catalogue check must count, and look-alikes it must leave alone.
#include "core/translation.hpp"

#include <string>

namespace vortana {

std::string title() {
    return tr("Yeni oyun");
}

std::string lines() {
    return tr("Satır 1\nSatır 2");
}

std::string quoted() {
    return vortana::tr("\"Vega\" \\ \x41\u00e7\t");
}

std::string joined() {
    return tr(
        "Kalan "
        "süre");
}

std::string split_escape() {
    // Each literal ends its own escape: \xC3\xBC then the digit 1, not \xBC1.
    return tr(
        "\xC3\xBC"
        "1");
}

std::string raw() {
    return tr(R"(a\nb)");
}

std::string filled(int n) {
    return trf("%d gemi, %s", n, "Vega");
}

// tr("Yorumda kalan")
/* N_("Blokta kalan")
   tr("İkinci satır") */
// A spliced comment goes on \
   tr("Devam eden yorum")

struct Other {
    std::string tr(const char* s);
};

std::string look_alikes(Other& o, Other* p, const char* key) {
    std::string s = o.tr("Üye") + p->tr("İşaretçi");
    s += ptr("Ptr") + str("Str") + std::tr("Std");
    s += "tr(\"Metin içinde\")";
    s += tr(key);
    return s;
}

std::string after_tricky_tokens() {
    const char q = '"';
    const long big = 1'000'000;
    return std::string(1, q) + std::to_string(big) + tr("Tırnaktan sonra");
}

}  // namespace vortana
