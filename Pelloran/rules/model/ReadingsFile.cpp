/*
 * Turns the readings file into a list of readings without holding its text in memory. `load` opens
 * and checks the file, counts keys to reserve room, rewinds, then feeds the same descriptor
 * through `FileBytes` to the JSON parser, whose events drive an `ElementReader`. `decode` runs
 * that last step over a text already in memory. The reader gathers one element at a time and at
 * its end either adds it to the result or counts it as skipped. Skipped elements leave the file in
 * place; damage or a failed read has it set aside, with the readings found earlier still returned.
 */
#include "Pelloran/rules/model/ReadingsFile.h"

#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelloran {

namespace ReadingsFile {

namespace {

// ---- Reading: one element at a time, straight from the parser's events.

enum class Field {
    driveID, date, tier, score, lifeLeft, temperatureC, writtenBytes, swapOutBytes, bootDate, spare, dataErrors,
    errorLogEntries, forecastYears, listKey, unknown
};
// `unknown` stands last, so its value, 14, is the number of real keys. It has no slot in the
// arrays sized by this count.
constexpr std::size_t fieldCount = static_cast<std::size_t>(Field::unknown);

// Same order as `Field`: `fieldNamed` turns a position here straight into the enum value, so a
// name out of place would send its values to another member.
constexpr std::array<std::string_view, fieldCount> fieldNames{
    "driveID", "date", "tier", "score", "lifeLeft", "temperatureC", "writtenBytes", "swapOutBytes", "bootDate",
    "spare", "dataErrors", "errorLogEntries", "forecastYears", "listKey"};

Field fieldNamed(std::string_view key)
{
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (fieldNames[i] == key) return static_cast<Field>(i);
    }
    return Field::unknown;
}

// The form a key's value must have in the JSON; it decides which parser events the key accepts.
enum class Kind { text, date, signedInteger, unsignedInteger, number };

Kind kindOf(Field field)
{
    switch (field) {
    case Field::driveID:
    case Field::tier:
    case Field::listKey: return Kind::text;
    case Field::date:
    case Field::bootDate: return Kind::date;
    case Field::score:
    case Field::lifeLeft:
    case Field::temperatureC:
    case Field::spare: return Kind::signedInteger;
    case Field::writtenBytes:
    case Field::swapOutBytes:
    case Field::dataErrors:
    case Field::errorLogEntries: return Kind::unsignedInteger;
    case Field::forecastYears:
    // `unknown` comes out as a number here, which does no harm because `scalar` drops values of
    // unknown keys before asking for their kind.
    case Field::unknown: break;
    }
    return Kind::number;
}

// Reads the elements of the top-level list. Each key of an element is read
// as the record's strict reader reads it (the same types, ranges and date
// form; a later key of the same name replaces an earlier one; unknown keys
// and whatever they hold are ignored), so a file reads the same whichever
// way it is read.
class ElementReader {
public:
    using json = nlohmann::json;

    explicit ElementReader(Decoded& out) : out_(out) {}

    // A null counts as the key being absent: fine for an optional key, while a required one is
    // then reported missing. It also wipes an earlier value or problem of the same key.
    bool null() { return scalar([&] { clear(); }); }
    bool boolean(bool) { return scalar([&] { wrongType(); }); }
    bool number_integer(json::number_integer_t value)
    {
        // The parser sends integers written with a minus sign here and the others to
        // `number_unsigned`. The sign test still has to look at the value, since -0 arrives here
        // as 0 and is a valid count.
        return scalar([&] {
            switch (kindOf(field_)) {
            case Kind::signedInteger: setSigned(value); break;
            case Kind::unsignedInteger:
                if (value < 0) return outOfRange();
                setUnsigned(static_cast<std::uint64_t>(value));
                break;
            case Kind::number: setNumber(static_cast<double>(value)); break;
            case Kind::text:
            case Kind::date: wrongType(); break;
            }
        });
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        return scalar([&] {
            switch (kindOf(field_)) {
            case Kind::signedInteger:
                // The upper half of the unsigned range has no signed counterpart.
                // 9223372036854775808, one above the limit, is refused here instead of wrapping to
                // a negative value in the cast.
                if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return outOfRange();
                setSigned(static_cast<std::int64_t>(value));
                break;
            case Kind::unsignedInteger: setUnsigned(value); break;
            case Kind::number: setNumber(static_cast<double>(value)); break;
            case Kind::text:
            case Kind::date: wrongType(); break;
            }
        });
    }
    bool number_float(json::number_float_t value, const std::string&)
    {
        return scalar([&] {
            switch (kindOf(field_)) {
            case Kind::signedInteger: {
                // Whole numbers written with a fraction or exponent are accepted for integer keys:
                // 42.0 passes the `trunc` test and goes on to the range check, 42.5 does not.
                // Integers too large for 64 bits also arrive as floats and meet the same check.
                const auto whole = std::trunc(value) == value ? Support::Numbers::checkedInt64(value) : std::nullopt;
                if (!whole) return outOfRange();
                setSigned(*whole);
                break;
            }
            case Kind::unsignedInteger: {
                const auto whole = std::trunc(value) == value ? Support::Numbers::checkedUInt64(value) : std::nullopt;
                if (!whole) return outOfRange();
                setUnsigned(*whole);
                break;
            }
            case Kind::number: setNumber(value); break;
            case Kind::text:
            case Kind::date: wrongType(); break;
            }
        });
    }
    bool string(std::string& value)
    {
        return scalar([&] {
            switch (kindOf(field_)) {
            case Kind::text: setText(value); break;
            case Kind::date: {
                const auto date = Support::parseIsoDate(value);
                if (!date) return fail("is not an ISO 8601 date");
                setDate(*date);
                break;
            }
            // Digits in quotes are not converted: "95" for `score` is a problem, not 95.
            case Kind::signedInteger:
            case Kind::unsignedInteger: outOfRange(); break;
            case Kind::number: fail("is not a number"); break;
            }
        });
    }
    // JSON text has no binary values; the parser's event interface requires the method.
    bool binary(json::binary_t&) { return scalar([&] { wrongType(); }); }

    bool start_object(std::size_t)
    {
        // `depth_` is 0 outside the list, 1 between its elements, 2 inside an element and more in
        // nested values. A top-level object therefore stops the parse at once.
        if (depth_ == 0) return notAList();
        if (depth_ == 1) {
            beginElement(true);
        } else if (depth_ == 2 && elementIsObject_ && field_ != Field::unknown) {
            wrongType(); // a known key holding an object
        }
        ++depth_;
        return true;
    }
    bool end_object()
    {
        --depth_;
        // Back at depth 1 the object that closed was an element itself; deeper ones belong to a
        // key's value and need nothing.
        if (depth_ == 1) finishElement();
        return true;
    }
    bool start_array(std::size_t)
    {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        if (depth_ == 1) {
            // A list standing where an element should be is followed to its end and skipped once
            // there, so [[1,2]] counts one skipped element, not two.
            beginElement(false);
        } else if (depth_ == 2 && elementIsObject_ && field_ != Field::unknown) {
            wrongType(); // a known key holding a list
        }
        ++depth_;
        return true;
    }
    bool end_array()
    {
        --depth_;
        if (depth_ == 0) {
            closed_ = true;
        } else if (depth_ == 1) {
            finishElement();
        }
        return true;
    }
    bool key(std::string& name)
    {
        // Names inside nested objects are passed over. In {"extra":{"score":5}} the current key
        // stays `extra`, so the 5 never reaches the reading's score.
        if (depth_ == 2) field_ = fieldNamed(name);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        // Returning false ends the parse. Readings already completed stay in the result, and the
        // element being read is lost because its end event never comes. Text after the closing
        // bracket also leads here, with the whole list already kept.
        if (!out_.damage) out_.damage = "broken JSON at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

    // True once the outer list's closing bracket was seen.
    bool closed() const { return closed_; }

private:
    // A value at the element's level goes to the current key; one standing
    // alone in the list is an element that is not an object.
    template <class Assign>
    bool scalar(Assign&& assign)
    {
        if (depth_ == 0) return notAList();
        if (depth_ == 1) {
            skip("an element is not an object");
        } else if (depth_ == 2 && elementIsObject_ && field_ != Field::unknown) {
            assign();
        }
        return true;
    }

    void beginElement(bool isObject)
    {
        elementIsObject_ = isObject;
        field_ = Field::unknown;
        // A fresh reading is needed each time: the last one may have been moved from, or may hold
        // optional values the next element doesn't carry.
        reading_ = Reading{};
        present_.fill(false);
        problems_.fill(nullptr);
    }

    void finishElement()
    {
        if (!elementIsObject_) {
            skip("an element is not an object");
            return;
        }
        // Problems are looked at before missing keys, because a failed key is marked absent as
        // well. A numeric `driveID` is thus reported as not being text, not as missing. With
        // several problems the first in `Field` order is named, and the element counts once.
        for (std::size_t i = 0; i < fieldCount; ++i) {
            if (problems_[i]) {
                skip("the key \"" + std::string(fieldNames[i]) + "\" " + problems_[i]);
                return;
            }
        }
        for (const Field required : {Field::driveID, Field::date, Field::tier}) {
            if (!present_[index(required)]) {
                skip("the key \"" + std::string(fieldNames[index(required)]) + "\" is missing");
                return;
            }
        }
        out_.readings.push_back(std::move(reading_));
    }

    void skip(std::string why)
    {
        // Only the first reason is kept, so a file full of bad elements costs a counter and one
        // string.
        if (out_.skipped++ == 0) out_.firstSkipped = std::move(why);
    }

    bool notAList()
    {
        out_.damage = "the file holds no list";
        return false;
    }

    // Must not be used to reach the arrays with `unknown`: its index, 14, is one past their end.
    // `scalar` and the two start events check for that before a value is handled.
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

    // A key read again replaces what it held, its problem too.
    void fail(const char* problem)
    {
        // `clear` comes first because it also erases the problem. The pointer is stored without a
        // copy, so callers pass string literals.
        clear();
        problems_[index(field_)] = problem;
    }
    void wrongType() { fail(kindOf(field_) == Kind::text ? "is not text" : "has the wrong type"); }
    void outOfRange() { fail("is not an integer in range"); }

    // Puts the current key back to the state it had at the start of the element, so nothing of an
    // earlier value with the same name remains.
    void clear()
    {
        const auto i = index(field_);
        present_[i] = false;
        problems_[i] = nullptr;
        switch (field_) {
        case Field::driveID: reading_.driveID.clear(); break;
        case Field::tier: reading_.tier.clear(); break;
        case Field::date: reading_.date = {}; break;
        case Field::bootDate: reading_.bootDate.reset(); break;
        case Field::score: reading_.score.reset(); break;
        case Field::lifeLeft: reading_.lifeLeft.reset(); break;
        case Field::temperatureC: reading_.temperatureC.reset(); break;
        case Field::spare: reading_.spare.reset(); break;
        case Field::writtenBytes: reading_.writtenBytes.reset(); break;
        case Field::swapOutBytes: reading_.swapOutBytes.reset(); break;
        case Field::dataErrors: reading_.dataErrors.reset(); break;
        case Field::errorLogEntries: reading_.errorLogEntries.reset(); break;
        case Field::forecastYears: reading_.forecastYears.reset(); break;
        case Field::listKey: reading_.listKey.reset(); break;
        case Field::unknown: break;
        }
    }

    void present()
    {
        present_[index(field_)] = true;
        // A good value cures an earlier bad one: {"score":"x","score":90} ends with a score of 90
        // and no problem.
        problems_[index(field_)] = nullptr;
    }

    void setText(const std::string& value)
    {
        if (field_ == Field::listKey) {
            reading_.listKey = ListKey(value);
        } else {
            (field_ == Field::driveID ? reading_.driveID : reading_.tier) = value;
        }
        present();
    }
    void setDate(Support::Date value)
    {
        if (field_ == Field::date) {
            reading_.date = value;
        } else {
            reading_.bootDate = value;
        }
        present();
    }
    void setSigned(std::int64_t value)
    {
        switch (field_) {
        case Field::score: reading_.score = value; break;
        case Field::lifeLeft: reading_.lifeLeft = value; break;
        case Field::temperatureC: reading_.temperatureC = value; break;
        // Stands for `spare`, the one signed key not listed above. A signed key added to `kindOf`
        // needs its own case here, or its value would land in `spare`.
        default: reading_.spare = value; break;
        }
        present();
    }
    void setUnsigned(std::uint64_t value)
    {
        switch (field_) {
        case Field::writtenBytes: reading_.writtenBytes = value; break;
        case Field::swapOutBytes: reading_.swapOutBytes = value; break;
        case Field::dataErrors: reading_.dataErrors = value; break;
        // Stands for `errorLogEntries` in the same way; a new unsigned key needs its own case.
        default: reading_.errorLogEntries = value; break;
        }
        present();
    }
    void setNumber(double value)
    {
        // `forecastYears` is the one known key of kind `number`, so there is no choice to make.
        reading_.forecastYears = value;
        present();
    }

    // Held by reference: the result must outlive the reader, and completed readings appear in it
    // while the parse is still running.
    Decoded& out_;
    int depth_ = 0;
    bool closed_ = false;
    bool elementIsObject_ = false;
    Field field_ = Field::unknown;
    Reading reading_;
    std::array<bool, fieldCount> present_{};
    // Per key, the text of what is wrong with its latest value, or null.
    std::array<const char*, fieldCount> problems_{};
};

// Runs the parser over the input it is given, with an element reader.
template <class Parse>
Decoded decodeWith(Decoded decoded, Parse&& parse)
{
    // Takes the result by value so the caller can pass in a list with room already reserved. The
    // outcome is read from `damage` and `closed`, not from what the parser returns.
    ElementReader reader(decoded);
    parse(reader);
    if (!decoded.damage && !reader.closed()) decoded.damage = "the list does not end";
    return decoded;
}

// The bytes of an open file, a buffer at a time, as the parser's input.
class FileBytes {
public:
    // Borrows the descriptor and reads from its current offset; closing it remains the caller's
    // task.
    FileBytes(int fd, std::uintmax_t limit) : fd_(fd), limit_(limit) {}

    // An input iterator over the file; two iterators are equal when both are at its end.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        explicit Iterator(FileBytes* file) : file_(file) {}
        // Valid only after a comparison with the end, since that is what fills the buffer. The
        // byte may be overwritten by the next refill.
        const char& operator*() const { return file_->buffer_[file_->position_]; }
        Iterator& operator++()
        {
            ++file_->position_;
            return *this;
        }
        // Comparing can read from the file. The position lives in `FileBytes`, so copies of an
        // iterator advance together, which suits a single pass.
        bool operator==(const Iterator& other) const { return atEnd() == other.atEnd(); }

    private:
        bool atEnd() const { return !file_ || !file_->fill(); }
        FileBytes* file_;
    };

    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(nullptr); }

    // Empty after a normal end. The parser sees a failed read as plain end of input, so this has
    // to be checked separately.
    const std::string& failure() const { return failure_; }

private:
    // True when a byte is ready at `position_`.
    bool fill()
    {
        if (position_ < length_) return true;
        if (done_) return false;
        // The size was checked before the parse, but the file may grow meanwhile. The test runs
        // before the next read, so a file of exactly the limit passes, and a larger one overshoots
        // by at most one buffer.
        if (total_ > limit_) {
            failure_ = "the file is larger than " + std::to_string(limit_) + " bytes";
            done_ = true;
            return false;
        }
        while (true) {
            const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) failure_ = std::string("cannot read the file: ") + std::strerror(errno);
            // Zero is the normal end and leaves `failure_` empty. `done_` makes the end final, so
            // later comparisons don't read again.
            if (count <= 0) {
                done_ = true;
                return false;
            }
            position_ = 0;
            length_ = static_cast<std::size_t>(count);
            total_ += length_;
            return true;
        }
    }

    int fd_;
    std::uintmax_t limit_;
    std::array<char, 256 * 1024> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::uintmax_t total_ = 0;
    bool done_ = false;
    std::string failure_;
};

// About how many readings an open file holds: the times the key every
// reading carries occurs in it. Read ahead of the parse so the list is made
// once at its size; the file is then read again from its start.
std::size_t estimatedReadings(int fd, std::uintmax_t limit)
{
    // The count is just a hint for reserving room: the same text inside a string value or a nested
    // object counts too, and a wrong number changes no reading.
    static constexpr std::string_view key = "\"driveID\"";
    std::vector<char> buffer(256 * 1024);
    std::size_t count = 0;
    std::size_t carried = 0; // bytes of a key cut at the end of the last read
    std::uintmax_t total = 0;
    while (total <= limit) {
        const ssize_t read = ::read(fd, buffer.data() + carried, buffer.size() - carried);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        total += static_cast<std::uintmax_t>(read);
        const std::string_view text(buffer.data(), carried + static_cast<std::size_t>(read));
        for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) ++count;
        // The quoted key has 9 bytes, so up to 8 are carried over. If one read ends in "driv and
        // the next starts with eID", the joined text holds the key. Eight bytes can't hold a whole
        // key, so none is counted twice.
        carried = std::min(text.size(), key.size() - 1);
        // After a short read source and target can overlap, which `memmove` allows.
        std::memmove(buffer.data(), text.data() + text.size() - carried, carried);
    }
    ::lseek(fd, 0, SEEK_SET);
    // A failed read ends the count early, and what was counted so far is returned; the parse that
    // follows meets the error itself if it persists.
    return count;
}

} // namespace

Decoded decode(std::string_view text)
{
    return decodeWith(Decoded{}, [&](ElementReader& reader) {
        // The final `true` asks for strict parsing: anything but whitespace after the list is a
        // parse error.
        nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, true);
    });
}

Loaded load(const std::filesystem::path& path, Support::Date now)
{
    Loaded loaded;
    // O_NONBLOCK so a FIFO at the path cannot hold the open; only regular
    // files are read. O_NOFOLLOW: a link in the file's place is not read
    // through; it is moved aside like any file that cannot be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    std::string problem;
    Decoded decoded;
    if (fd < 0) {
        // No file is a normal start: the result keeps its `missing` state, with no readings and no
        // problem.
        if (errno == ENOENT) return loaded;
        problem = errno == ELOOP ? std::string("a symbolic link, not a file")
                                 : std::string("cannot open the file: ") + std::strerror(errno);
    } else {
        struct stat info {};
        // Asks the open descriptor, not the path, so the answer concerns the very file that is
        // read. A directory can be opened for reading and is turned away here.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = "not a regular file";
        } else if (static_cast<std::uintmax_t>(info.st_size) > maxFileBytes) {
            problem = "the file is larger than " + std::to_string(maxFileBytes) + " bytes";
        } else {
            // Room for more than the file holds: the next round appends to
            // this list, and a list made at its exact size would be moved
            // whole, the old and the new copy side by side, to grow by one
            // reading. Room never touched costs no memory.
            const std::size_t estimate = estimatedReadings(fd, maxFileBytes);
            // For an estimate of 8000 this reserves 8000 + 1000 + 256 = 9256 places; for 0 it
            // still reserves 256.
            decoded.readings.reserve(estimate + estimate / 8 + 256);
            // On the heap because the object contains its 256 KiB buffer.
            auto bytes = std::make_unique<FileBytes>(fd, maxFileBytes);
            decoded = decodeWith(std::move(decoded), [&](ElementReader& reader) {
                nlohmann::json::sax_parse(bytes->begin(), bytes->end(), &reader, nlohmann::json::input_format_t::json,
                                          true);
            });
            // The read failure goes first: it cuts the input short, so the parser would usually
            // report broken JSON as well and hide the real cause.
            if (!bytes->failure().empty()) {
                problem = bytes->failure();
            } else if (decoded.damage) {
                problem = *decoded.damage;
            }
        }
        ::close(fd);
    }
    // Taken over before the problem is handled, so readings ahead of the damage reach the caller
    // in either case.
    loaded.readings = std::move(decoded.readings);
    loaded.skipped = decoded.skipped;
    if (!problem.empty()) {
        loaded.state = Support::JsonFile::LoadState::setAside;
        // The caller gets the bare reason; the sentence about kept readings is added afterwards
        // and goes only to `setAside`.
        loaded.problem = problem;
        if (!loaded.readings.empty()) {
            problem += "; the " + std::to_string(loaded.readings.size()) + " readings before it are kept";
        }
        loaded.setAsidePath = Support::JsonFile::setAside(path, problem, now);
        return loaded;
    }
    loaded.state = Support::JsonFile::LoadState::loaded;
    // The state stays `loaded` though `problem` is filled, so callers must look at `skipped` or
    // the state to tell the two cases apart.
    if (decoded.skipped > 0) {
        loaded.problem = std::to_string(decoded.skipped) + " of its elements are not readings (the first: " +
                         decoded.firstSkipped + ")";
    }
    return loaded;
}

} // namespace ReadingsFile

} // namespace Pelloran
