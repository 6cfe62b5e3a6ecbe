/*
 * Checks how an application link is read from text and written back. AppLink::parse gets a table
 * of texts and must return either a kind with an optional id or nothing at all, so a malformed
 * link is refused whole and not repaired. AppLink::text is then tested against parse: what one
 * writes the other has to read as the same link.
 */
#include "Pelloran/state/shell/AppLink.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Kind = AppLink::Kind;

TEST(AppLink, ReadsTheApplicationsLinksStrictly)
{
    struct Case {
        std::string text;
        std::optional<AppLink> link;
    };
    // Exactly as long as an id may be, so it is accepted; the same id with one more 'a' is
    // refused.
    const std::string longID(AppLink::maxIdBytes, 'a');
    // A benchmark link without an id falls back to the plain drive link, and an empty id counts as
    // none. Escapes must decode to valid UTF-8: %C0%AF is an overlong form and %ED%A0%80 a
    // surrogate, so both are refused, as are control characters and raw non-ASCII bytes. A plus
    // sign stays a plus sign.
    const std::vector<Case> cases{
        {"pelloran://drive?id=disk4", AppLink{Kind::drive, "disk4"}},
        {"pelloran://drive", AppLink{Kind::drive, std::nullopt}},
        {"pelloran://drive/", AppLink{Kind::drive, std::nullopt}},
        {"pelloran://drive?id=", AppLink{Kind::drive, std::nullopt}},
        {"pelloran://benchmark?id=usb%3A174C%3A55AA%3A64000000000", AppLink{Kind::benchmark, "usb:174C:55AA:64000000000"}},
        {"pelloran://benchmark", AppLink{Kind::drive, std::nullopt}},
        {"pelloran://benchmark?other=1", AppLink{Kind::drive, std::nullopt}},
        {"PELLORAN://Drive?id=disk4", AppLink{Kind::drive, "disk4"}},
        {"pelloran://drive?x=1&id=first&id=second", AppLink{Kind::drive, "first"}},
        {"pelloran://drive?id=Backup%20Disk#top", AppLink{Kind::drive, "Backup Disk"}},
        {"pelloran://drive?id=a+b", AppLink{Kind::drive, "a+b"}},
        {"pelloran://drive?id=%E2%80%9CMy%E2%80%9D", AppLink{Kind::drive, "\xE2\x80\x9CMy\xE2\x80\x9D"}},
        {"pelloran://drive?id=" + longID, AppLink{Kind::drive, longID}},
        // Anything else is no link of the application's.
        {"pelloran://drive?id=" + longID + "a", std::nullopt},
        {"pelloran://settings", std::nullopt},
        {"pelloran:drive?id=disk4", std::nullopt},
        {"pelloran://", std::nullopt},
        {"https://drive?id=disk4", std::nullopt},
        {"pelloranx://drive?id=disk4", std::nullopt},
        {"pelloran://drive/../../etc?id=disk4", std::nullopt},
        {"pelloran://user@drive?id=disk4", std::nullopt},
        {"pelloran://drive:80?id=disk4", std::nullopt},
        {"pelloran://drive?id=disk 4", std::nullopt},
        {"pelloran://drive?id=%zz", std::nullopt},
        {"pelloran://drive?id=%4", std::nullopt},
        {"pelloran://drive?id=%0Adisk4", std::nullopt},
        {"pelloran://drive?id=%C0%AF", std::nullopt},
        {"pelloran://drive?id=%ED%A0%80", std::nullopt},
        {"pelloran://drive?id=disk4%00", std::nullopt},
        {"pelloran://drive?id=\xC3\xA9", std::nullopt},
        {"", std::nullopt},
        {"pelloran://drive?id=" + std::string(AppLink::maxLinkBytes, 'a'), std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(AppLink::parse(each.text), each.link) << each.text;
    }
}

TEST(AppLink, WrittenLinksReadBackAsTheyWere)
{
    for (const auto& link : {AppLink{Kind::drive, std::nullopt}, AppLink{Kind::drive, "disk4"},
                             AppLink{Kind::benchmark, "usb:174C:55AA:64000000000"},
                             AppLink{Kind::drive, "Backup & Co / 100% \xE2\x80\x9Cmine\xE2\x80\x9D"}}) {
        const std::string text = link.text();
        // A raw space would make parse refuse the link, as "disk 4" shows above.
        EXPECT_EQ(text.find(' '), std::string::npos) << text;
        EXPECT_EQ(AppLink::parse(text), link) << text;
    }
    EXPECT_EQ((AppLink{Kind::benchmark, "a/b"}).text(), "pelloran://benchmark?id=a%2Fb");
}
