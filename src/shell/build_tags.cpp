/*
 * Collects tag names into a set, from a list in code or from the comma-separated build definition;
 * all go through add, which drops empty names.
 */
#include "shell/build_tags.hpp"

namespace vortana {

BuildTags::BuildTags(std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        add(tag);
}

BuildTags BuildTags::of_this_build() {
    BuildTags tags;
#ifdef VORTANA_BUILD_TAGS
    tags.add_list(VORTANA_BUILD_TAGS);
#endif
    return tags;
}

void BuildTags::add_list(std::string_view list) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        add(list.substr(0, comma));
        // Ends the loop at the last tag: npos + 1 wraps to 0 and would remove nothing.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

void BuildTags::add(std::string_view tag) {
    if (!tag.empty()) tags_.emplace(tag);
}

bool BuildTags::has(std::string_view tag) const {
    return tags_.find(tag) != tags_.end();
}

}  // namespace vortana
