#pragma once

#include "Platform/smart/HexPage.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace SmartTestPages {

// A raw page fixture of fixtures/pages/.
inline std::vector<std::uint8_t> page(const std::string& name)
{
    auto loaded = Platform::HexPage::load(TestSupport::fixturePath("pages/" + name));
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? std::string() : loaded.error());
    return loaded.ok() ? std::move(loaded).value() : std::vector<std::uint8_t>{};
}

inline std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t byte)
{
    return std::vector<std::uint8_t>(size, byte);
}

inline std::vector<std::uint8_t> random(std::size_t size, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

// The page cut to `size` bytes, copied into storage of exactly that size, so a
// read past the end is caught by the address sanitizer.
inline std::vector<std::uint8_t> truncated(const std::vector<std::uint8_t>& bytes, std::size_t size)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

inline void put16(std::vector<std::uint8_t>& page, std::size_t offset, std::uint16_t value)
{
    page[offset] = static_cast<std::uint8_t>(value & 0xFF);
    page[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putLittle(std::vector<std::uint8_t>& page, std::size_t offset, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) page[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace SmartTestPages
