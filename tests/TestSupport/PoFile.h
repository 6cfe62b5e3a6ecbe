#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// One entry of a gettext .po source, as its author wrote it.
struct PoEntry {
    int line = 0;        // where the entry's msgid stands
    std::string comment; // the translator comment ("#." lines, joined by spaces)
    std::optional<std::string> context;
    std::string key;
    bool isPlural = false;
    // The texts: one for a plain entry, msgstr[0], msgstr[1], … for a plural one.
    std::vector<std::string> forms;
};

// A .po source read whole: its header and its entries in order. A file that
// cannot be read, or a line the reader does not understand, gives `problem`.
struct PoFile {
    std::filesystem::path path;
    std::string header; // the text of the entry with the empty msgid
    std::vector<PoEntry> entries;
    std::optional<std::string> problem;

    // The header's Plural-Forms value ("nplurals=2; plural=(n != 1);"), empty when it has none.
    std::string pluralForms() const;

    static PoFile read(const std::filesystem::path& path);
};

} // namespace TestSupport
