#pragma once

#include "Support/TextBundle.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The audit of host renderings: texts that name the Mac must each have a
// rendering that is true on this Linux computer, or a "never reached on the
// host" mark with its reason (docs/conventions.md, "Texts on the host").
namespace TestSupport {

// The text names the Mac, its operating system, its apps or its places
// (macOS, the Mac, Macintosh HD, Finder, Time Machine, System Settings, the
// Dock, the menu bar, Apple silicon, Spotlight, Shortcuts, Disk Utility, …).
bool namesTheMac(std::string_view text);
// The same, or the text uses the Mac's own words for what Linux desktops name
// otherwise in that language (zh_Hans: 宗卷, 装载, 推出, 点按 and 好 where
// Linux says 卷, 挂载, 弹出, 点击 and 确定).
bool namesTheMac(std::string_view text, std::string_view language);

// What is wrong with a bundle's host renderings, one line per fault, empty
// when nothing is:
//  - a text of any language that names the Mac, or whose English text does,
//    without a host rendering in that language and without a mark;
//  - a fixed English text of `fixedTexts` that names the Mac without an
//    English host rendering and without a mark;
//  - a rendering that still names the Mac, or that drops or adds a placeholder;
//  - a mark without a reason, a key both rendered and marked;
//  - a rendering or mark of a key that is neither a key of the bundle nor a
//    fixed text (it would never be used).
std::vector<std::string> hostWordingFaults(const Support::TextBundle& bundle,
                                           std::span<const std::string_view> fixedTexts);

// Collects, for its life, every marked text ("never reached on the host")
// that a lookup with the host's wording reaches, as "<bundle>: <key>", so a
// test can drive the host road and show that no mark is reached.
class MarkedTextWatch {
public:
    MarkedTextWatch();
    ~MarkedTextWatch();
    MarkedTextWatch(const MarkedTextWatch&) = delete;
    MarkedTextWatch& operator=(const MarkedTextWatch&) = delete;

    std::set<std::string> reached() const;
    void clear();

private:
    struct Seen;
    std::shared_ptr<Seen> seen_;
};

// One string literal of a C++ source file: adjacent literals joined, escapes
// (\n, \", \\, \uXXXX, octal and hex bytes) undone. Comments, character
// literals and #include lines are skipped.
struct SourceLiteral {
    std::filesystem::path file;
    int line = 0; // where the literal begins
    std::string text;
};
std::vector<SourceLiteral> stringLiterals(const std::filesystem::path& file);
// Every literal of the .cpp and .h files below the folders.
std::vector<SourceLiteral> stringLiterals(const std::vector<std::filesystem::path>& folders);

} // namespace TestSupport
