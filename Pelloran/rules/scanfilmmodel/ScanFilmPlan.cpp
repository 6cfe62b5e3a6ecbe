/*
 * Reads a film plan from JSON and refuses one that breaks its limits. decodeText parses, decode
 * reads the keys through a JsonReader that gathers failures, decodeTake handles each take against
 * those already read, and rangeProblem looks at the numbers last, once the types are known to be
 * right. The result is a whole plan or one error text. isCalm, strikesInFrame and canvasOf then
 * answer questions from a plan's fields without changing it.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmPlan.h"

#include "Support/JsonReader.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using Support::JsonReader;

// A list of numbers; null or absent gives none; anything else but numbers is an error.
std::optional<std::vector<double>> numbers(JsonReader& reader, std::string_view key)
{
    // A missing key and an explicit null end the same way, so a caller's value_or supplies the
    // default for both.
    const nlohmann::json* value = reader.optionalValue(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_array()) {
        reader.fail(std::string(key) + ": expected a list of numbers");
        return std::nullopt;
    }
    std::vector<double> out;
    for (const auto& item : *value) {
        if (!item.is_number()) {
            reader.fail(std::string(key) + ": expected a list of numbers");
            return std::nullopt;
        }
        out.push_back(item.get<double>());
    }
    return out;
}

// Works as numbers does, one level deeper; inner lists may differ in length or be empty.
std::optional<std::vector<std::vector<double>>> numberLists(JsonReader& reader, std::string_view key)
{
    const nlohmann::json* value = reader.optionalValue(key);
    if (!value || value->is_null()) return std::nullopt;
    const std::string problem = std::string(key) + ": expected a list of lists of numbers";
    if (!value->is_array()) {
        reader.fail(problem);
        return std::nullopt;
    }
    std::vector<std::vector<double>> out;
    for (const auto& inner : *value) {
        if (!inner.is_array()) {
            reader.fail(problem);
            return std::nullopt;
        }
        std::vector<double> list;
        for (const auto& item : inner) {
            if (!item.is_number()) {
                reader.fail(problem);
                return std::nullopt;
            }
            list.push_back(item.get<double>());
        }
        out.push_back(std::move(list));
    }
    return out;
}

std::optional<std::vector<std::int64_t>> integers(JsonReader& reader, std::string_view key)
{
    const nlohmann::json* value = reader.optionalValue(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_array()) {
        reader.fail(std::string(key) + ": expected a list of integers");
        return std::nullopt;
    }
    std::vector<std::int64_t> out;
    for (const auto& item : *value) {
        const auto number = Support::jsonInt64(item);
        if (!number) {
            reader.fail(std::string(key) + ": expected a list of integers");
            return std::nullopt;
        }
        out.push_back(*number);
    }
    return out;
}

// Kept only when it holds exactly two numbers.
std::optional<std::vector<double>> pair(std::optional<std::vector<double>> list)
{
    // A list of one or three numbers counts as absent and raises no error. Code that finds a
    // canvas or center set may therefore index [0] and [1], as rangeProblem and canvasOf do.
    if (list && list->size() == 2) return list;
    return std::nullopt;
}

bool finite(double value) { return std::isfinite(value); }

// The ranges a plan's numbers are held to; the first one broken, named.
std::optional<std::string> rangeProblem(const ScanFilmPlan& plan)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; fps <=
    // 0 || fps > maxFps would let it through. strikesInFrame divides by fps and needs it above 0.
    if (!(plan.fps > 0 && plan.fps <= ScanFilmPlan::maxFps)) return "\"fps\" must be above 0 and at most 240";
    if (plan.frames < 0 || plan.frames > ScanFilmPlan::maxFrames) return "\"frames\" must be 0 to 100000";
    if (!(plan.size > 0 && plan.size <= ScanFilmPlan::maxSize)) return "\"size\" must be above 0 and at most 2048";
    // Goes before the rate check, which would let a NaN rate pass because NaN > maxRate is false.
    for (const auto& list : {plan.clock, plan.scan, plan.calm}) {
        for (const auto& inner : list) {
            for (const double number : inner) {
                if (!finite(number)) return "the clock, scan and calm keys must be finite numbers";
            }
        }
    }
    // The rate is the second number of a two-number key; [5, 100000] passes, [5, 100001] does not.
    for (const auto& key : plan.clock) {
        if (key.size() == 2 && key[1] > ScanFilmPlan::maxRate) {
            return "\"clock\": a rate must be at most 100000 simulated seconds per film second";
        }
    }
    if (plan.flyIn) {
        if (!finite(plan.flyIn->start) || !finite(plan.flyIn->end) || !finite(plan.flyIn->bend)) {
            return "\"flyIn\": start, end and bend must be finite";
        }
    }
    if (plan.flyOut) {
        if (!finite(plan.flyOut->clipStart)) return "\"flyOut\": clipStart must be finite";
        if (!(plan.flyOut->speed > 0 && plan.flyOut->speed <= 100)) {
            return "\"flyOut\": speed must be above 0 and at most 100";
        }
        for (const auto& [name, numbers] : plan.flyOut->falcons) {
            for (const double number : numbers) {
                if (!finite(number)) return "\"flyOut\": the falcon of \"" + name + "\" must be finite";
            }
        }
    }
    for (const auto& take : plan.takes) {
        const std::string named = "take \"" + take.name + "\": ";
        if (!(take.scale > 0 && take.scale <= ScanFilmPlan::maxScale)) {
            return named + "\"scale\" must be above 0 and at most 8";
        }
        if (take.canvas) {
            for (const double side : *take.canvas) {
                if (!(side > 0 && side <= ScanFilmPlan::maxCanvas)) {
                    return named + "\"canvas\" sides must be above 0 and at most 8192";
                }
            }
        }
        if (take.center && (!finite((*take.center)[0]) || !finite((*take.center)[1]))) {
            return named + "\"center\" must be finite";
        }
        const auto [width, height] = plan.canvasOf(take);
        // A card is judged by the plan's size plus 200, at least 900 points, and not by its
        // canvas; a globe by its canvas's longer side. With size 330 and scale 2 a card comes to
        // 900 * 2 = 1800 pixels.
        const double points = take.kind == ScanFilmPlan::Take::Kind::card ? std::max(plan.size + 200, 900.0) : std::max(width, height);
        // Each factor can be in range while the product is not: a globe canvas side of 8192 passes
        // at scale 2 with exactly 16384, but at scale 3 it gives 24576 and is refused.
        if (points * take.scale > ScanFilmPlan::maxPixels) {
            return named + "its pictures would be wider than 16384 pixels";
        }
    }
    return std::nullopt;
}

// A take's frames go into a folder of that name inside the film's folder:
// the name must be one plain folder name, never a path that leads elsewhere.
// A NUL would end the name where the system reads it ("..\0" is "..").
bool isFolderName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// What the film writes beside the takes' folders, by name.
bool isFilmsOwn(std::string_view name)
{
    return name == ScanFilmPlan::dockFolder || name == ScanFilmPlan::panelFolder ||
           name == ScanFilmPlan::tooltipFolder || name == ScanFilmPlan::framesFile;
}

std::optional<ScanFilmPlan::Take> decodeTake(const nlohmann::json& object, std::size_t index,
                                             const std::vector<ScanFilmPlan::Take>& earlier, std::string& error)
{
    JsonReader reader(object, "takes[" + std::to_string(index) + "]");
    ScanFilmPlan::Take take;
    take.name = reader.string("name");
    // Quoted as JSON, so a line break in the name cannot split the one line that reports it.
    const auto quoted = [&] { return "\"name\": " + nlohmann::json(take.name).dump(); };
    // The three name checks ask reader.ok() first, so a name that could not be read is reported as
    // that and not as an empty folder name.
    if (reader.ok() && !isFolderName(take.name)) {
        reader.fail(quoted() + " is not a folder name (it is empty, \".\", \"..\" or holds \"/\" or a NUL)");
    } else if (reader.ok() && isFilmsOwn(take.name)) {
        // Its frames would land among the Dock frames, panels or tooltips, or
        // its folder where frames.json goes.
        reader.fail(quoted() + " is the film's own (dock, panel, tooltip and frames.json are)");
    } else if (reader.ok() && std::any_of(earlier.begin(), earlier.end(),
                                          [&](const ScanFilmPlan::Take& other) { return other.name == take.name; })) {
        // Two takes in one folder would write each other's frames.
        reader.fail(quoted() + " is an earlier take's");
    }
    if (const auto kind = reader.optionalString("kind")) {
        if (*kind == "card") {
            take.kind = ScanFilmPlan::Take::Kind::card;
        } else if (*kind != "globe") {
            reader.fail("\"kind\": \"" + *kind + "\" is neither \"globe\" nor \"card\"");
        }
    }
    take.from = reader.int64("from");
    take.to = reader.int64("to");
    take.canvas = pair(numbers(reader, "canvas"));
    take.center = pair(numbers(reader, "center"));
    take.scale = reader.optionalNumber("scale").value_or(2);
    take.flyIn = reader.optionalBoolean("flyIn").value_or(false);
    take.flyOut = reader.optionalBoolean("flyOut").value_or(false);
    // 0 and negative steps become 1, so adding the step to a frame number moves it forward.
    take.step = std::max<std::int64_t>(reader.optionalInt64("step").value_or(1), 1);
    // Reading goes on after a failure and the outcome is looked at once here, so no half-read take
    // gets out.
    if (!reader.ok()) {
        error = reader.error();
        return std::nullopt;
    }
    return take;
}

} // namespace

std::string_view ScanFilmPlan::rawValue(Take::Kind kind) { return kind == Take::Kind::card ? "card" : "globe"; }

Support::Result<ScanFilmPlan, std::string> ScanFilmPlan::decodeText(std::string_view text)
{
    // The false turns exceptions off: broken text gives a discarded value, which has to be tested
    // before decode touches it.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return Support::failure(std::string("the plan is not valid JSON"));
    return decode(document);
}

Support::Result<ScanFilmPlan, std::string> ScanFilmPlan::decode(const nlohmann::json& document)
{
    JsonReader reader(document, "plan");
    ScanFilmPlan plan;
    plan.fps = reader.optionalNumber("fps").value_or(60);
    plan.frames = reader.int64("frames");
    plan.seed = reader.optionalUInt64("seed").value_or(1);
    plan.size = reader.optionalNumber("size").value_or(330);
    plan.dark = reader.optionalBoolean("dark").value_or(true);
    // The default is one key with a rate of 1 simulated second per film second. It applies to a
    // missing or null clock; an explicit [] stays empty.
    plan.clock = numberLists(reader, "clock").value_or(std::vector<std::vector<double>>{{0, 1}});
    plan.scan = numberLists(reader, "scan").value_or(std::vector<std::vector<double>>{});
    plan.strikes = numbers(reader, "strikes").value_or(std::vector<double>{});
    plan.calm = numberLists(reader, "calm").value_or(std::vector<std::vector<double>>{});
    plan.turnsWhenDone = reader.optionalBoolean("turnsWhenDone").value_or(true);
    // The nested object gets its own reader, and its error is handed to the outer one. Without
    // that step a bad flyIn would be left unset and the plan accepted.
    if (const auto* value = reader.optionalValue("flyIn"); value && !value->is_null()) {
        JsonReader inner(*value, "flyIn");
        FlyIn flyIn{inner.number("start"), inner.number("end"), inner.uint64("seed"), inner.number("bend")};
        if (inner.ok()) plan.flyIn = flyIn;
        else reader.fail(inner.error());
    }
    if (const auto* value = reader.optionalValue("flyOut"); value && !value->is_null()) {
        JsonReader inner(*value, "flyOut");
        FlyOut flyOut;
        flyOut.clipStart = inner.number("clipStart");
        flyOut.speed = inner.number("speed");
        flyOut.seed = inner.uint64("seed");
        const nlohmann::json& falcons = inner.value("falcons");
        if (inner.ok()) {
            if (!falcons.is_object()) {
                inner.fail("\"falcons\": expected an object of number lists");
            } else {
                for (const auto& [name, list] : falcons.items()) {
                    std::vector<double> numbersOfName;
                    bool good = list.is_array();
                    if (good) {
                        for (const auto& item : list) {
                            if (!item.is_number()) good = false;
                            else numbersOfName.push_back(item.get<double>());
                        }
                    }
                    if (!good) {
                        inner.fail("\"falcons\": expected an object of number lists");
                        break;
                    }
                    flyOut.falcons[name] = std::move(numbersOfName);
                }
            }
        }
        if (inner.ok()) plan.flyOut = std::move(flyOut);
        else reader.fail(inner.error());
    }
    if (const auto* value = reader.optionalValue("takes"); value && !value->is_null()) {
        if (!value->is_array()) {
            reader.fail("\"takes\": expected a list of takes");
        } else {
            // Stops at the first bad take. plan.takes holds the takes before this one, so of the
            // names a, b, a the third is the one reported.
            for (std::size_t index = 0; index < value->size() && reader.ok(); ++index) {
                std::string error;
                auto take = decodeTake((*value)[index], index, plan.takes, error);
                if (take) plan.takes.push_back(std::move(*take));
                else reader.fail(error);
            }
        }
    }
    plan.usage = reader.optionalString("usage");
    plan.panel = integers(reader, "panel");
    plan.tooltips = integers(reader, "tooltips").value_or(std::vector<std::int64_t>{});
    plan.icon = reader.optionalString("icon");
    // Wrong types are reported before wrong ranges, as rangeProblem would otherwise judge values
    // that were never read.
    if (!reader.ok()) return Support::failure(reader.error());
    if (auto problem = rangeProblem(plan)) return Support::failure(std::move(*problem));
    return plan;
}

bool ScanFilmPlan::isCalm(double t) const
{
    for (const auto& interval : calm) {
        // With [2, 5] the time 2 is calm and 5 is not, so intervals that touch, such as [2, 5] and
        // [5, 7], do not overlap. Lists of another length are passed over, and the order of the
        // intervals does not matter.
        if (interval.size() == 2 && interval[0] <= t && t < interval[1]) return true;
    }
    return false;
}

// A frame owns the time just after the previous frame's up to and including its own. At 60 fps a
// strike at 0.5 is counted in frame 30, where t1 is 30 / 60, and not in frame 31, whose t0 is the
// same 0.5. A strike at 0 falls in frame 0.
std::int64_t ScanFilmPlan::strikesInFrame(std::int64_t frame) const
{
    const double t0 = static_cast<double>(frame - 1) / fps;
    // One frame's t1 and the next one's t0 come from the same division, so they are equal to the
    // last bit and no strike is counted twice or lost between frames.
    const double t1 = static_cast<double>(frame) / fps;
    std::int64_t count = 0;
    for (const double s : strikes) {
        if (t0 < s && s <= t1) ++count;
    }
    return count;
}

std::pair<double, double> ScanFilmPlan::canvasOf(const Take& take) const
{
    // A take's own canvas must hold two numbers; decode sees to that, a take built by hand has to.
    if (take.canvas) return {(*take.canvas)[0], (*take.canvas)[1]};
    return {size, size};
}

} // namespace Pelloran
