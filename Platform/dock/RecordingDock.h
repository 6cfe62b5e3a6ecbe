/*
 * Stands in for a real dock by storing what it is told and showing nothing. Policies are kept as a
 * full history, activations as a count, and badge and progress as their latest value only. There
 * is no lock, so calls from several threads need their own ordering.
 */
#pragma once

#include "Platform/dock/Dock.h"

#include <vector>

namespace Platform {

// The dock of the simulated machine: keeps every change for tests to read.
class RecordingDock final : public Dock {
public:
    explicit RecordingDock(ActivationPolicy initial = ActivationPolicy::accessory) : policy_(initial) {}

    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override;
    void activate() override { ++activations_; }
    void setBadge(std::optional<std::string> label) override { badge_ = std::move(label); }
    // Kept exactly as given, neither clamped nor checked, so a reader sees the caller's own value.
    void setProgress(std::optional<double> fraction) override { progress_ = fraction; }
    bool showsProgress() const override { return showsProgress_; }
    void setShowsProgress(bool shows) { showsProgress_ = shows; }

    const std::vector<ActivationPolicy>& policyChanges() const { return policyChanges_; }
    int activations() const { return activations_; }
    const std::optional<std::string>& badge() const { return badge_; }
    const std::optional<double>& progress() const { return progress_; }

private:
    ActivationPolicy policy_;
    // Holds only policies that were set; the initial one is not in it.
    std::vector<ActivationPolicy> policyChanges_;
    int activations_ = 0;
    std::optional<std::string> badge_;
    std::optional<double> progress_;
    bool showsProgress_ = true;
};

} // namespace Platform
