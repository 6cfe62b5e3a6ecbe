#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

// Text for scripts: the command-line front's --json answers and the JSON
// health report. The invisible marks a right-to-left language places around
// a name, a unit or a figure (isolates, embeddings, overrides, the
// left-to-right, right-to-left and Arabic letter marks) keep a line in order
// for the eye; a script would read them as part of the value, so they go.
namespace Support::ScriptText {

std::string withoutDirectionMarks(std::string_view text);
// Every text of the document, names of members included.
nlohmann::json documentWithoutDirectionMarks(const nlohmann::json& document);

} // namespace Support::ScriptText
