/*
 * Turns a list of processes into one compact JSON array and back. encode() builds the text by hand
 * through appendString(), while decode() leaves the parsing to nlohmann::json and the check of
 * each element to ProcessWrites::fromJson(). Both are all or nothing: one bad entry fails the
 * whole list, and no partial result is returned.
 */
#include "DriveKit/writes/WritesServiceReply.h"

#include "DriveKit/writes/Utf8Text.h"

#include <nlohmann/json.hpp>

namespace DriveKit::WritesServiceReply {

namespace {

// A JSON string: quotes, backslashes and slashes escaped, control characters
// as short escapes or \u00XX; other characters as their UTF-8 bytes.
void appendString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out.append("\\u00");
                out.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
                out.push_back(hex[static_cast<unsigned char>(c) & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

Support::Result<std::string, Failure> encode(const std::vector<ProcessWrites>& processes, std::size_t limitBytes)
{
    std::string out;
    out.reserve(processes.size() * 96 + 2);
    out.push_back('[');
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const auto& process = processes[i];
        // appendString() copies bytes above the control range unchecked, so the path is tested
        // before any of it is written.
        if (!Utf8Text::isValid(process.path)) {
            return Support::failure(Failure{"the path of process " + std::to_string(process.pid) + " is not UTF-8"});
        }
        if (i > 0) out.push_back(',');
        out.append("{\"pid\":").append(std::to_string(process.pid));
        out.append(",\"started\":").append(std::to_string(process.started));
        out.append(",\"path\":");
        appendString(out, process.path);
        out.append(",\"written\":").append(std::to_string(process.written));
        // Tests whether the id is present, not its value, so user id 0 is still written.
        if (process.user) out.append(",\"user\":").append(std::to_string(*process.user));
        out.push_back('}');
        // The closing ']' still follows: a list that fills the limit exactly has no room for it.
        if (out.size() + 1 > limitBytes) {
            // With a limit of 100, a text of 99 bytes up to here passes and one of 100 fails.
            return Support::failure(Failure{"the reply would be larger than " + std::to_string(limitBytes) + " bytes"});
        }
    }
    out.push_back(']');
    return out;
}

Support::Result<std::vector<ProcessWrites>, Failure> decode(std::string_view data)
{
    // Checked before parsing, so an oversized reply costs no parse; exactly maxBytes still passes.
    if (data.size() > maxBytes) return Support::failure(Failure{"the reply is larger than the limit"});
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const auto document = nlohmann::json::parse(data, nullptr, false);
    if (document.is_discarded()) return Support::failure(Failure{"the reply is not JSON"});
    if (!document.is_array()) return Support::failure(Failure{"the reply is not a list"});
    std::vector<ProcessWrites> processes;
    processes.reserve(document.size());
    for (const auto& element : document) {
        auto process = ProcessWrites::fromJson(element);
        if (!process.ok()) return Support::failure(Failure{process.error()});
        processes.push_back(std::move(process).value());
    }
    return processes;
}

} // namespace DriveKit::WritesServiceReply
