#pragma once

namespace Pelloran {

// Whether the person asked the desktop for less motion (GNOME's animations
// switched off). While it holds, animated values reach their targets at once,
// parts of a page stand in place instead of entering, pictures of leaving
// content are left out and the window changes its height without easing. One
// setting for the process, kept current by the application and read by the
// views when they start a move; off until the application says otherwise.
// Main thread only.
bool reducesMotion();
void setReducesMotion(bool reduce);

// Sets the setting for its lifetime (tests), then puts the previous one back.
class ScopedReducedMotion {
public:
    explicit ScopedReducedMotion(bool reduce);
    ~ScopedReducedMotion();
    ScopedReducedMotion(const ScopedReducedMotion&) = delete;
    ScopedReducedMotion& operator=(const ScopedReducedMotion&) = delete;

private:
    bool previous_;
};

} // namespace Pelloran
