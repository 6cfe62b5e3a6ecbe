#pragma once

namespace Support {

// Which machine the texts speak of. The system's texts were written for a Mac
// and are kept word for word on a simulated machine (which describes one);
// on this Linux computer a text that names the Mac, its operating system, its
// apps or its places is shown in its host rendering instead (see TextBundle).
enum class Wording {
    mac,  // the texts as written: a simulated machine
    host, // this Linux computer
};

namespace Localization {

// The process's wording: `mac` until the program's start-up sets it
// (Platform::Machine::startUp). One relaxed atomic read, so every text lookup
// may ask.
Wording wording();
// Set once at start-up, before texts are looked up; tests choose either.
void setWording(Wording wording);

} // namespace Localization

} // namespace Support
