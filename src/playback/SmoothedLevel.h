#pragma once

// A voice's level, gliding linearly to its target over a fixed number of samples so that a change of velocity
// never clicks.
struct SmoothedLevel
{
    static constexpr float kSmoothingSamples = 256.0f;

    float current = 0.0f;
    float target = 0.0f;

    // The per-sample step towards the target; callers hold it for a whole block, so the glide is a straight line.
    float step() const { return (target - current) / kSmoothingSamples; }

    // One output sample's step, landing exactly on the target.
    void advance (float levelStep)
    {
        if (current == target)
            return;

        current += levelStep;
        const bool reachedTarget = levelStep > 0.0f   ? current >= target
                                   : levelStep < 0.0f ? current <= target
                                                      : true; // a difference too small to divide
        if (reachedTarget)
            current = target;
    }
};
