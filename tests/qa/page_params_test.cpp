/*
 * Checks how a page's query string becomes named values and how a file name is resolved against
 * the page's address. Both tests walk a table of inputs, building a fresh page_params for each
 * row, through from_query() or set_address(), so no row depends on another.
 */
#include "qa/page_params.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortana {
namespace {

TEST(PageParams, QueriesAreSplitAndDecoded) {
    struct Case {
        const char* query;
        const char* name;
        bool present;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"?qa_colony=ship&qa_heading=1", "qa_colony", true, "ship"},
        {"qa_colony=ship&qa_heading=1", "qa_heading", true, "1"},
        {"qa_tutorial", "qa_tutorial", true, ""},
        {"qa_tutorial=", "qa_tutorial", true, ""},
        {"a=x%3Dy&b=two+words", "a", true, "x=y"},
        {"a=x%3Dy&b=two+words", "b", true, "two words"},
        {"a=%zz%4", "a", true, "%zz%4"},  // broken escapes stay as written
        {"a=1&a=2", "a", true, "1"},      // the first of repeated names
        {"&&=v&qa_orders=cargo&", "qa_orders", true, "cargo"},
        {"qa_headings=1", "qa_heading", false, ""},
        {"", "qa_colony", false, ""},
    };
    // An absent name and a name without a value both read as empty text, so has() is checked
    // beside value() to tell them apart.
    for (const Case& c : cases) {
        const page_params p = page_params::from_query(c.query);
        EXPECT_TRUE(p.from_page());
        EXPECT_EQ(p.has(c.name), c.present) << c.query << " " << c.name;
        EXPECT_EQ(p.value(c.name), c.value) << c.query << " " << c.name;
    }
    // An empty query still counts as coming from a page; only a default-constructed object does
    // not.
    EXPECT_FALSE(page_params().from_page());
    EXPECT_FALSE(page_params().has("qa_colony"));
    EXPECT_TRUE(page_params::from_query("qa_heading=1").equals("qa_heading", "1"));
    // The comparison is of text, not numbers, so "01" is not "1".
    EXPECT_FALSE(page_params::from_query("qa_heading=01").equals("qa_heading", "1"));
}

TEST(PageParams, FilesBesideThePageResolveAgainstItsFolder) {
    struct Case {
        const char* address;
        const char* resolved;
    };
    const std::vector<Case> cases = {
        {"https://localhost:8443/qa/index.html?qa_online=1&qa_transport=1",
         "https://localhost:8443/qa/qa-fixture.json"},
        {"https://localhost:8443/qa/", "https://localhost:8443/qa/qa-fixture.json"},
        {"https://localhost:8443", "https://localhost:8443/qa-fixture.json"},
        {"https://localhost:8443?x=/a/b", "https://localhost:8443/qa-fixture.json"},
        {"file:///srv/run/page.html#top", "file:///srv/run/qa-fixture.json"},
        {"", ""},
        {"page.html", ""},  // not an address
    };
    // The query and fragment are cut off before the last slash is sought: otherwise "?x=/a/b"
    // would pass for a folder. A bare host gains the missing slash.
    for (const Case& c : cases) {
        page_params p;
        p.set_address(c.address);
        EXPECT_EQ(p.resolve("qa-fixture.json"), c.resolved) << c.address;
    }
}

}  // namespace
}  // namespace vortana
