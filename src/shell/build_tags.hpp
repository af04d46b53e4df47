// The build's tags ("android", "web", "standalone", "windows", "vortana_qa",
// "vortana_mobile_qa"): fixed when the client is built and handed to the units that branch on
// them, so that every branch runs on a desktop machine and in tests.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace vortana {

class BuildTags {
  public:
    static constexpr std::string_view ANDROID = "android";
    static constexpr std::string_view WEB = "web";
    static constexpr std::string_view STANDALONE = "standalone";
    static constexpr std::string_view QA = "vortana_qa";
    static constexpr std::string_view MOBILE_QA = "vortana_mobile_qa";

    BuildTags() = default;
    BuildTags(std::initializer_list<std::string_view> tags);

    // The tags this binary was built with (the comma-separated VORTANA_BUILD_TAGS definition);
    // none for a plain desktop build.
    static BuildTags of_this_build();

    void add(std::string_view tag);
    // Adds each tag of a comma-separated list ("android,vortana_mobile_qa").
    void add_list(std::string_view list);
    bool has(std::string_view tag) const;
    // A build exported for players: its files live in the per-user data folder.
    bool exported() const { return has(WEB) || has(ANDROID) || has(STANDALONE); }
    bool qa() const { return has(QA) || has(MOBILE_QA); }

  private:
    std::set<std::string, std::less<>> tags_;
};

}  // namespace vortana
