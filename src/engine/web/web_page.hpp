// The browser page around the web build: scripts run in its global context, its global
// variables, its address, new tabs, its title, its visibility and closing, and the persistent
// file storage mounted on the per-user data folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vortana::web_page {

// Where the page mounts the browser's persistent storage before the program starts; the
// per-user data folder of the web build (HOME is "/home/web_user" there).
inline constexpr const char* DATA_MOUNT = "/home/web_user/.local/share/vortana";

void run_script(const std::string& script);
// The text a page-global variable holds; nothing while it holds anything else or is missing.
std::optional<std::string> read_global(const std::string& name);
void delete_global(const std::string& name);

// The page's scheme, host and port ("https://play.example:8443"): the service's host too.
std::string origin();
// The page address's query part with its "?", or "".
std::string location_search();
// The page's whole address, which the files beside the page are resolved against.
std::string location_href();
// Opens the address in a new tab, without a handle back to this page.
bool open_tab(const std::string& url);
void set_title(const std::string& title);

// Calls `tick` with the page's hidden flag at once, at every change of visibility and every
// `hidden_poll_ms` while hidden; a second start replaces the first. Runs from the page's own
// timer, so it goes on while the browser pauses the frames of a hidden tab.
void start_visibility(std::function<void(bool hidden)> tick, int hidden_poll_ms);
void stop_visibility();

// Runs once when the page is being left (closed, reloaded, navigated away).
void on_leave(std::function<void()> leaving);

// Runs `frame` at every animation frame of the page until it returns false. Returns at once:
// the program lives on in the page, so what the frames use must not live on main's stack.
void run_frames(std::function<bool()> frame);

// Copies the files written since the last call into the browser's persistent storage; a copy
// already running is followed by one more, so the last write is always kept.
void persist_files();

}  // namespace vortana::web_page
