#pragma once

class QFileDialog;

namespace Pelloran {

// What a file chooser's Kind column says of the files Pelloran saves (PDF,
// JSON, PNG, CSV): the running language's words from our catalogs, as it
// says "Folder". Qt would say the system's description of the file's type,
// which speaks only the languages the system was given (no Thai, no Hindi).
namespace FileChooserKinds {

// The chooser's list names the kinds of these files in the running
// language, the rows it has listed already included.
void name(QFileDialog& dialog);

} // namespace FileChooserKinds

} // namespace Pelloran
