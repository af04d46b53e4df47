// The query parameters of the page a web build runs in ("qa_colony=ship&qa_heading=1"). Desktop
// QA builds have no page: the program reads the same text from VORTANA_PAGE_PARAMS instead, so
// the pages that web builds choose by parameter run here too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vortana {

class page_params {
  public:
    // The environment variable desktop QA builds read in place of the page's address.
    static constexpr std::string_view ENVIRONMENT = "VORTANA_PAGE_PARAMS";
    // And the one they read for the page's own address, which files beside the page (the live
    // pages' fixture) are resolved against: a file:// or https:// address.
    static constexpr std::string_view ADDRESS_ENVIRONMENT = "VORTANA_PAGE_URL";

    // No page: every parameter absent.
    page_params() = default;
    // A query with or without its leading "?": pairs split at "&", name and value at the first
    // "=", "+" and %XX decoded (a broken escape stays as written); a name without "=" is present
    // with an empty value, and the first of repeated names counts.
    static page_params from_query(std::string_view query);

    // Whether the parameters come from a page (or its stand-in) at all.
    bool from_page() const { return from_page_; }
    bool has(std::string_view name) const;
    // "" when absent.
    std::string value(std::string_view name) const;
    bool equals(std::string_view name, std::string_view expected) const;

    // The page's own address ("" when unknown); web builds give the browser's location.
    const std::string& address() const { return address_; }
    void set_address(std::string address) { address_ = std::move(address); }
    // A file name resolved against the page's address: its folder (the address up to its last
    // "/" before any query or fragment) followed by the name; "" without an address.
    std::string resolve(std::string_view name) const;

  private:
    std::map<std::string, std::string, std::less<>> values_;
    std::string address_;
    bool from_page_ = false;
};

}  // namespace vortana
