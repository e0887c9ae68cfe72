// The JSON contexts of the server commands the local player acts on, read
// whole before anything is applied: a context that is not JSON, lacks a key
// or holds something other than a number where one belongs yields nothing.
#pragma once

#include "world/PermissionChecker.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// "地图安全区设定": {"size": n, "item0": {"start": {"x","y","z"}, "end": {...}}, ...};
// "size" absent means no boxes. Cube coordinates.
std::optional<std::vector<Box>> parseSafeZones(const std::wstring& text);

// "被击退": {"x", "y", "z"}, the world point the hit came from.
std::optional<std::array<float, 3>> parseKnockBack(const std::wstring& text);

// A whole decimal integer that fits an int ("12", "-3"); nothing else.
std::optional<int> parseWholeInt(const std::wstring& text);
