/*
 * Decides which set of reading rules fits an ATA drive. The evidence is tried from most to least
 * specific: a known non-solid-state flag, patterns on the model, a firmware prefix, combinations
 * of attribute ids, a brand name in the model, and at last the generic family. The answer is a
 * copy of a row from one shared table, adjusted for a single model line. The same table backs the
 * lookup from a case name to its kind, so a kind needs both a row and a name. Table and patterns
 * are built on first use and only read afterwards.
 */
#include "DriveKit/smart/ata/ATAFamily.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <utility>

namespace DriveKit {

namespace {

using Kind = ATAFamily::Kind;

constexpr std::uint64_t gibibyte = 1073741824;
constexpr std::uint64_t thirtyTwoMebibytes = 33554432;

// One row for each Kind, in the order of the enumerators, because preset() uses the enumerator's
// number as the index. A row out of place would hand a drive another family's rules without any
// error. The values follow the field order of ATAFamily: kind, life, eraseCounts, written,
// averageErase, spare, ignored, pendingNoise.
const std::array<ATAFamily, 11>& presets()
{
    static const std::array<ATAFamily, 11> table{{
        {Kind::generic, {231, 233, 177, 202, 169}, true, std::nullopt, {167, 173}, {232, 170}, {}, 0},
        {Kind::hardDrive, {}, false, std::nullopt, {}, {}, {}, 0},
        {Kind::marvellSanDisk, {230}, false, ATAFamily::Written{241, gibibyte}, {}, {232}, {}, 0},
        {Kind::phison, {231}, false, ATAFamily::Written{241, gibibyte}, {}, {}, {3, 7, 8, 10, 197}, 0},
        {Kind::siliconMotion, {231, 169}, true, ATAFamily::Written{241, thirtyTwoMebibytes}, {}, {232, 170}, {}, 0},
        {Kind::crucial, {202}, false, ATAFamily::Written{246, 512}, {}, {170}, {}, 0},
        {Kind::kingston, {231}, false, ATAFamily::Written{241, gibibyte}, {}, {}, {}, 0},
        {Kind::intel, {233, 231, 177, 202, 169}, false, ATAFamily::Written{241, thirtyTwoMebibytes}, {}, {232}, {}, 0},
        {Kind::lexar, {231}, false, std::nullopt, {}, {}, {167, 168, 177}, 0},
        {Kind::toshibaOCZ, {}, false, std::nullopt, {}, {}, {167, 168, 169}, 0},
        {Kind::jmicron, {}, false, std::nullopt, {}, {}, {167, 168, 169, 170, 187, 231, 232, 233}, 0},
    }};
    return table;
}

// A case-insensitive ICU pattern, compiled once and shared read-only; each
// search makes its own matcher, so searches may run on any thread at once.
class Pattern {
public:
    // A source that does not compile leaves compiled_ null, and foundIn then answers false. A
    // mistake in a pattern thus shows up only as a rule that does not match.
    explicit Pattern(const char* source, std::uint32_t flags = UREGEX_CASE_INSENSITIVE)
    {
        // ICU calls do nothing when handed a status that already holds a failure, so the status
        // has to start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        compiled_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), flags, where, status));
        if (U_FAILURE(status)) compiled_.reset();
    }

    // Searches anywhere in the text, unless the pattern itself is anchored. An ICU error counts as
    // not found.
    bool foundIn(const icu::UnicodeString& text) const
    {
        if (!compiled_) return false;
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to the text instead of copying it, so it must not outlive this call.
        std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(text, status));
        if (U_FAILURE(status) || !matcher) return false;
        const bool found = matcher->find(status);
        return U_SUCCESS(status) && found;
    }

private:
    std::unique_ptr<icu::RegexPattern> compiled_;
};

struct ModelRule {
    Kind kind;
    Pattern pattern;
};

// Tried from top to bottom, and the first match decides, so a broad pattern placed early can hide
// a narrower one below it. Near-identical models may belong to different families: CT240BX500SSD1
// fits the first rule (crucial), while CT240BX200SSD1 falls through to siliconMotion. Likewise
// TS128GSSD370 is siliconMotion and TS128GSSD340 is jmicron.
const std::vector<std::unique_ptr<ModelRule>>& modelRules()
{
    static const auto rules = [] {
        std::vector<std::unique_ptr<ModelRule>> list;
        const std::pair<Kind, const char*> sources[] = {
            {Kind::crucial, R"(Crucial_CT|\bCT\d+(MX\d00|BX[35]00)SSD|\bMicron[_ ]|\bMTFDDA)"},
            {Kind::marvellSanDisk,
             R"(WDS\d{3}[GT](1B|2B|1G|2G|1R)0[AB]|WDBNCE|WD Blue SA510|SanDisk Portable SSD|SanDisk (SDSSDA-|SDSSDHP|SDSSDHII|Ultra II|SDSSDH[23]|SDSSDXP|SSD G5|SSD PLUS)|SanDisk SD(5SG2|6S[BFP][12]M|7S[BN][67]S|8[ST][BN]8U|9S[BN]8W))"},
            {Kind::siliconMotion,
             R"(SKC600|ADATA[ _](SP550|SU(630|650|655|800|900)|IMSS332)|\bCT\d+BX[12]00SSD|TEAM ?(T253|L5Lite3D)|Patriot P2[01]0|MKNSSD|\bTS\d+[GT](SSD|MSA|MTS|ESD|PSD)(2[23]0S?|3[367]0[SI]?|4[0235]0[SIK]?|452K|630|800S?|830S)|DREVO X1|\bR[35]SL\d+G|SPCC M\.2|Vi550 S3|T-FORCE \d+GB|KingDian S|OWC Envoy Pro|LITEON L[CM]H-\d+V2|CORSAIR FORCE LX|UMAX 2242)"},
            {Kind::phison,
             R"(Corsair Force LE|GOODRAM IRIDIUM|IRP?-SSDPR-S25|SSDPR-CX400|Patriot (Blast|Blaze|Flare|Ignite|Burst)|PNY (CS(900|1311|2211)|ELITE PSSD)|PHISON|TEAM L3 EVO|GP-GSTFS31|BP4 mSATA|SSD Smartbuy|DGSR2|SSM28\d+GPTCB3B|SVM2S46|KINGSTON ?(SUV300|SKC310|SKC400|SV310|SHSS3|SS200|SM2280S3G2|SEDC|O[CM]\w?P0S3|RBUSNS))"},
            {Kind::lexar, R"(\bLexar)"},
            {Kind::toshibaOCZ, R"(OCZ-TRION|TOSHIBA-TR150|TOSHIBA Q300)"},
            {Kind::jmicron,
             R"(ADATA (S596|SP310|SP600|SX930)|APPLE SSD TS\d+C|KINGSTON ?(SNV425S2|SSDNOW 30GB|SS100S2|SNVP325S2|SVP?100S2|SV200S3)|Kingston SSDNow V Series|TOSHIBA THNS(128GG4|NC128GML)|\bTS\d+G(SSD25|SSD18|SSD340|MSA340|SSD740)|KingSpec KDM-SA|\bNT-(64|128|256|512|[12]T)\b)"},
        };
        for (const auto& [kind, source] : sources) {
            list.push_back(std::make_unique<ModelRule>(ModelRule{kind, Pattern(source)}));
        }
        return list;
    }();
    return rules;
}

const Pattern& mx500()
{
    // Passing flags replaces the constructor's default, so case-insensitivity has to be named
    // again beside the literal flag.
    static const Pattern pattern("MX500", UREGEX_CASE_INSENSITIVE | UREGEX_LITERAL);
    return pattern;
}

const Pattern& phisonFirmware()
{
    // Anchored at the start: a revision beginning SBFM fits, but the same letters after a leading
    // space would not.
    static const Pattern pattern("^S[89A-H]F[DKM]");
    return pattern;
}

// Changes A to Z only, whatever the locale, and so leaves the bytes of multi-byte UTF-8 characters
// intact.
std::string lowercasedAscii(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

const ATAFamily& ATAFamily::preset(Kind kind)
{
    // The index is not checked, so the kind must be one of the enumerators. The reference stays
    // valid because the table is static.
    return presets()[static_cast<std::size_t>(kind)];
}

ATAFamily ATAFamily::detect(std::string_view model, std::optional<std::string_view> firmware,
                            const std::map<std::uint8_t, ATAAttribute>& attributes, std::optional<bool> isSSD)
{
    // An absent flag does not equal false, so a drive of unknown type still goes through the tests
    // below.
    if (isSSD == false) return preset(Kind::hardDrive);

    const auto modelText = icu::UnicodeString::fromUTF8(icu::StringPiece(model.data(), static_cast<std::int32_t>(model.size())));
    for (const auto& rule : modelRules()) {
        if (!rule->pattern.foundIn(modelText)) continue;
        // A copy, so the change on the next line does not reach the shared preset. CT500MX500SSD1
        // matches the crucial rule, then MX500, and gets pendingNoise 1 in place of 0.
        ATAFamily family = preset(rule->kind);
        if (rule->kind == Kind::crucial && mx500().foundIn(modelText)) family.pendingNoise = 1;
        return family;
    }

    if (firmware) {
        const auto firmwareText =
            icu::UnicodeString::fromUTF8(icu::StringPiece(firmware->data(), static_cast<std::int32_t>(firmware->size())));
        if (phisonFirmware().foundIn(firmwareText)) return preset(Kind::phison);
    }

    if (!attributes.empty()) {
        const auto has = [&](std::uint8_t id) { return attributes.contains(id); };
        // The order of these three tests matters. Ids 168, 173, 244, 245 and 246 without 167 and
        // 230 satisfy both the second and the third, and are phison because the second comes
        // first.
        if (has(230) && has(233) && has(234)) return preset(Kind::marvellSanDisk);
        if (has(173) && has(244) && has(245) && has(246) && !has(167)) return preset(Kind::phison);
        if (has(168) && !has(230) && (has(167) || has(245))) return preset(Kind::siliconMotion);
    }

    // Bare brand names come last because the patterns above pick out particular models of the same
    // brand: KINGSTON SV310 is already phison there, while KINGSTON SV300 gets this far and is
    // kingston.
    const std::string lower = lowercasedAscii(model);
    if (lower.find("kingston") != std::string::npos) return preset(Kind::kingston);
    if (lower.find("intel") != std::string::npos) return preset(Kind::intel);
    return preset(Kind::generic);
}

// With no default case, compilers that check enum switches can report a new kind left out here.
// The names are also the input ataFamilyKindFromRawValue accepts, so renaming one changes which
// texts are recognized.
std::string_view ataFamilyKindRawValue(ATAFamily::Kind kind)
{
    switch (kind) {
    case Kind::generic: return "generic";
    case Kind::hardDrive: return "hardDrive";
    case Kind::marvellSanDisk: return "marvellSanDisk";
    case Kind::phison: return "phison";
    case Kind::siliconMotion: return "siliconMotion";
    case Kind::crucial: return "crucial";
    case Kind::kingston: return "kingston";
    case Kind::intel: return "intel";
    case Kind::lexar: return "lexar";
    case Kind::toshibaOCZ: return "toshibaOCZ";
    case Kind::jmicron: return "jmicron";
    }
    return "generic";
}

std::optional<ATAFamily::Kind> ataFamilyKindFromRawValue(std::string_view rawValue)
{
    // Compares with the name of each row's kind, case included, so there is no second list of
    // names to keep in step.
    for (const auto& family : presets()) {
        if (ataFamilyKindRawValue(family.kind) == rawValue) return family.kind;
    }
    return std::nullopt;
}

} // namespace DriveKit
