#pragma once

#include "Support/JsonFile.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The test files that exist or may have been left behind, kept in a small
// file of the app's data folder: a file is listed before it is made and
// struck off once removed, so a process killed in a benchmark leaves a trace
// that the next start follows to remove what it left.
//
// The file: {"version": 1, "files": ["<path>", …]}. Safe to use from several threads.
class TestFileJournal {
public:
    explicit TestFileJournal(std::filesystem::path file);

    // <data folder>/benchmark-test-files.json.
    static std::filesystem::path defaultPath();
    static std::shared_ptr<TestFileJournal> shared();

    // False when the entry could not be stored (logged; the benchmark runs on).
    bool add(const std::filesystem::path& testFile);
    void forget(const std::filesystem::path& testFile);
    // Removes the listed files that are left over (not held by a running
    // benchmark) and strikes them off; gives how many were removed.
    std::size_t sweep();
    std::vector<std::string> entries();

    static constexpr std::int64_t version = 1;
    static Support::JsonFile::Decoded<std::vector<std::string>> decode(const nlohmann::json& document);
    static nlohmann::json encode(const std::vector<std::string>& files);

private:
    void loadIfNeeded();
    bool store();

    std::mutex mutex_;
    std::filesystem::path file_;
    std::vector<std::string> files_;
    bool loaded_ = false;
    bool writable_ = true;
};

} // namespace Pelloran
