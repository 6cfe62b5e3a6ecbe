#include "TestSupport/RelativeTimeFrames.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace TestSupport;

// Each relative-time frame stands in the English catalog with one string
// placeholder, and its translator comment, in every language's catalog, says
// that the time may be a named one ("yesterday", "last week"), not only a
// counted "3 days ago": a translator who sees only the counted form writes a
// frame the named ones do not fit.
TEST(RelativeTimeFrames, CommentsNameTheNamedForms)
{
    const auto bundle = BundleSources::read("Pelloran", sourcePath("Pelloran/rules/catalog"));
    static const std::regex stringPlaceholder(R"(%(\d+\$)?@)");
    for (const auto& key : relativeTimeFrames()) {
        bool inEnglish = false;
        for (const auto& [language, files] : bundle.languages) {
            for (const auto& file : files.files) {
                for (const auto& entry : file.entries) {
                    if (entry.context || entry.key != key) continue;
                    inEnglish = inEnglish || language == "en";
                    std::string unnamed;
                    for (const char* named : {"“now”", "“yesterday”", "“last week”"}) {
                        if (entry.comment.find(named) == std::string::npos) unnamed += std::string(" ") + named;
                    }
                    EXPECT_TRUE(unnamed.empty()) << file.path.string() << ":" << entry.line << " " << key
                                                 << ": the comment names no" << unnamed << ": " << entry.comment;
                    for (const auto& form : entry.forms) {
                        const auto placeholders = std::distance(
                            std::sregex_iterator(form.begin(), form.end(), stringPlaceholder), std::sregex_iterator());
                        EXPECT_EQ(placeholders, 1) << file.path.string() << ":" << entry.line << " “" << form << "”";
                    }
                }
            }
        }
        EXPECT_TRUE(inEnglish) << key << " is no English entry";
    }
}

// The times put into the frames are the named forms each language's
// formatter gives, besides a counted one.
TEST(RelativeTimeFrames, FormsHoldTheNamedOnes)
{
    const struct {
        const char* language;
        std::vector<std::string> forms;
    } cases[] = {
        {"en", {"now", "3 hours ago", "yesterday", "2 days ago", "last week", "last month", "last year"}},
        {"th", {"ขณะนี้", "3 ชั่วโมงที่ผ่านมา", "เมื่อวาน", "เมื่อวานซืน", "สัปดาห์ที่แล้ว", "เดือนที่แล้ว", "ปีที่แล้ว"}},
        {"hi", {"अब", "3 घंटे पहले", "कल", "परसों", "पिछला सप्ताह", "पिछला माह", "पिछला वर्ष"}},
    };
    for (const auto& each : cases) EXPECT_EQ(relativeTimeForms(each.language), each.forms) << each.language;
}
