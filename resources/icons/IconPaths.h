#pragma once

// Resource paths of the compiled-in icons.
namespace kv::icons {

constexpr const char *WINDOW = ":/morvik/resources/morvik.ico";
constexpr const char *BACK = ":/morvik/resources/back_icon.png";
constexpr const char *ADD = ":/morvik/resources/add_icon.png";
constexpr const char *REMOVE = ":/morvik/resources/remove_icon.png";
constexpr const char *RESET = ":/morvik/resources/reset_icon.png";
constexpr const char *ELEVATE = ":/morvik/resources/elevate_icon.png";
constexpr const char *RADIO = ":/morvik/resources/radio_icon.png";

} // namespace kv::icons
