#pragma once

#include <cstddef>
#include <span>

namespace Support {

// One compiled catalog image (.mo) embedded in the program.
struct CatalogData {
    const char* language; // "en", "de", "pt_BR"
    const char* area;     // the .po file it came from
    const unsigned char* bytes;
    std::size_t size;
    // The file lies in the language's host/ folder: renderings for this Linux
    // computer of texts that name the Mac, and marks of texts it never shows.
    bool hostRenderings = false;
};

} // namespace Support
