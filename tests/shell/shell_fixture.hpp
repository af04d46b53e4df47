// The shell's test ground: a temporary installation folder and per-user folder, the language
// service with the real catalogue, and a scene tree for the screens.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"
#include "support/temp_folder.hpp"

namespace vortana::test {

class ShellTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        set_install_dir_override(root_.string());
        ::setenv("XDG_DATA_HOME", at("user").c_str(), 1);
        Localization::Options options;
        options.catalogue_path = std::string(VORTANA_SOURCE_DIR) + "/assets/i18n/en.json";
        localization_ = std::make_unique<Localization>(options);
    }
    void TearDown() override {
        tree_.reset();
        localization_.reset();
        ::unsetenv("XDG_DATA_HOME");
        set_install_dir_override(std::nullopt);
        TempFolderTest::TearDown();
    }

    ScopedTranslations translations_;
    std::unique_ptr<Localization> localization_;
    std::unique_ptr<SceneTree> tree_ = std::make_unique<SceneTree>();
};

}  // namespace vortana::test
