#pragma once

namespace Pelloran::RenderRun {

// Set by a render run before it draws views off screen, never reset: views
// then draw their final state at once (no appear animations, no scroll
// views, no tracking of whether the window is seen). Main thread only.
bool active();
void setActive();

// The offscreen platform notes, for each window drawn, what it cannot do
// (pass on size hints, raise a window); a render run shows no window, so
// those notes are left out of its output. Everything else is logged as ever.
void quietPlatformNotes();

// On while the store-screenshot run draws its overview shots: the sidebar
// then has no footer and the drive overview stops after its readout.
bool storeShot();
void setStoreShot(bool on = true);

// Tests draw both ways in one process: sets the flags for its lifetime.
class Scoped {
public:
    explicit Scoped(bool active, bool storeShot = false);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    bool active_;
    bool storeShot_;
};

} // namespace Pelloran::RenderRun
