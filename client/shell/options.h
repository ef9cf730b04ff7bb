// The client's command line: the options record and how the arguments fill it.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quervel {

// Every option but the three one-shot ones ("--version", "--recettes", "--textures").
// The windowed client reads solo, connect, name and seed; the rest belongs to the scene
// capture of the automation mode.
struct SceneOptions {
    std::optional<std::string> connect;
    std::optional<std::string> name;
    std::optional<std::string> shot;
    std::optional<std::string> seed;
    std::optional<std::string> page;
    std::optional<std::string> panel;
    std::optional<std::string> meteo;
    std::optional<float> time;
    std::optional<std::array<float, 3>> pos;
    uint32_t width = 1280;
    uint32_t height = 720;
    std::optional<std::array<float, 2>> look;  // yaw, pitch in radians
    std::optional<uint8_t> qualite;
    bool solo = false;
    bool bot = false;
    bool menu = false;
    bool items = false;
    bool inventory = false;
    bool mobs = false;
    bool village = false;
    bool vitrine = false;
};

// Walks the arguments after the program name from the left; unknown words are skipped,
// a malformed value falls back, the last of a repeated option wins.
SceneOptions parse_scene_options(std::span<const std::string> args);

// Where "--textures" without a folder writes.
std::filesystem::path default_textures_dir();

}  // namespace quervel
