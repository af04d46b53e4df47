// Replays every input a fuzzer once broke a reader with (tests/fuzz_inputs/<target>/), through
// the same entry function the fuzz target calls, so the sanitizer build keeps each one fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fuzz/entries.hpp"

namespace fs = std::filesystem;

namespace vortana::fuzz {
namespace {

const fs::path INPUTS = VORTANA_FUZZ_INPUTS;

std::vector<fs::path> kept_inputs(std::string_view target) {
    std::vector<fs::path> out;
    const fs::path folder = INPUTS / target;
    if (!fs::is_directory(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputRunsClean) {
    for (const fs::path& input : kept_inputs(GetParam().name)) {
        const std::optional<std::string> bytes = read_file(input.string());
        ASSERT_TRUE(bytes) << input;
        // A sanitizer report ends the process; this line says which input it was.
        std::fprintf(stderr, "replaying %s\n", input.filename().c_str());
        GetParam().entry(*bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const ::testing::TestParamInfo<Target>& param) {
                             return std::string(param.param.name);
                         });

// A folder under another name would never be replayed.
TEST(ReplayFolders, EachNamesAFuzzTarget) {
    for (const auto& entry : fs::directory_iterator(INPUTS)) {
        if (entry.is_directory()) {
            EXPECT_NE(find_target(entry.path().filename().string()), nullptr) << entry.path();
        }
    }
}

}  // namespace
}  // namespace vortana::fuzz
