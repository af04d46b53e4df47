// A stand-in for the page of a web build: the scripts the game asked it to run, in order, and
// the page-global variables a test sets for the game to read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/browser_session.hpp"

namespace vortana::test {

class RecordingPage final : public BrowserBridge {
  public:
    std::vector<std::string> scripts;
    std::map<std::string, std::string> globals;

    void run_script(const std::string& s) override { scripts.push_back(s); }
    std::optional<std::string> read_global(const std::string& name) override {
        const auto it = globals.find(name);
        if (it == globals.end()) return std::nullopt;
        return it->second;
    }
    void delete_global(const std::string& name) override { globals.erase(name); }

    // The key of the last service request the page was asked to run.
    std::string last_key() const {
        if (scripts.empty()) return {};
        const std::string& s = scripts.back();
        const std::size_t at = s.find("vortana_request_");
        if (at == std::string::npos) return {};
        return s.substr(at, s.find('"', at) - at);
    }
};

}  // namespace vortana::test
