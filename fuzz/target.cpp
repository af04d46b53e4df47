// The libFuzzer driver of one target: VORTANA_FUZZ_ENTRY names the entry it feeds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/log.hpp"
#include "fuzz/entries.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Readers report damaged input as warnings; millions of them would only slow the run.
    vortana::set_log_sink([](vortana::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vortana::fuzz::VORTANA_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
