#pragma once

#include <string>
#include <string_view>

// The words a stored record kept, as a reader shows them. A remembered
// drive, a published snapshot, a saved scan or a saved benchmark keeps its
// finished texts in the language of whoever wrote it; where the record also
// keeps what a text was made from, or the text is one the catalogs give in
// every language, the reader shows it in its own language instead.
namespace Pelloran::KeptWords {

// Whether a model names no drive: empty, or a "not reported" placeholder in
// any language the application speaks, whichever it was kept in. The one
// rule for the model a drive did not report, asked by the share cards, file
// names, print titles and the JSON report.
bool namesNoDrive(std::string_view model);
// A connection word kept (DriveSummary::connectionWord) in this language.
std::string connectionWord(std::string_view kept);
// A link kept (DriveSummary::link, a saved benchmark's link) in this
// language. A USB link is written in the digits and order of the language
// that made it ("USB ١٠ Gb/s" in Arabic): its figure is read back, in any
// script's digits, and the link made again as the drive library makes it
// (DriveKit::LinkInfo::usb). Any other link (a PCIe link, the same in every
// language) is shown as it was kept.
std::string link(std::string_view kept);

} // namespace Pelloran::KeptWords
