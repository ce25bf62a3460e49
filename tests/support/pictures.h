#pragma once
// Small pictures for test games, as PNG file bytes.
#include <cstdint>
#include <string>

#include "gfx/surface.h"

namespace velnora::test {

// A width x height PNG of one colour (A8R8G8B8; the low byte for FORMAT_A8).
std::string solidPng(int32_t width, int32_t height, uint32_t argb, int32_t format = ISurface::FORMAT_A8R8G8B8);

} // namespace velnora::test
