#pragma once

#include "playback/MidiCcSlew.h"

#include <algorithm>
#include <array>
#include <cmath>

// What one firing of a controller lane sends over its step and where it leaves the lane's memory for that
// controller. Pure: the caller decides the lane's chance, handles the internal controller, times the events and
// stores the memory. The standalone timers and the audio-block scheduler both fire lanes by it.
struct MidiCcLanePlan
{
    enum Shape
    {
        hold = 0,   // the value; with slew it glides there from the last value
        ramp = 1,   // a lagging straight line from the last value
        wobble = 2, // eight points around the value
        random = 3  // one drawn value
    };

    // Where in the step the events fall: at its start only, at k/16 or at k/8 of it.
    enum class Grid
    {
        stepStart,
        sixteenths,
        eighths
    };

    struct Event
    {
        int position = 0; // k on the grid; 0 is the step start
        int value = 0;    // 0..127
    };

    static constexpr int kGlideEvents = 16;
    static constexpr int kWobblePoints = 8;

    std::array<Event, kGlideEvents> events{};
    int count = 0;
    Grid grid = Grid::stepStart;
    double memory = -1.0; // the unrounded value the lane ends on; -1 none

    // A value taken to the nearest integer (halves away from zero) and clamped to a controller value.
    static int controllerValue (double value)
    {
        return std::isfinite (value) ? (int) std::clamp (std::round (value), 0.0, 127.0) : 0;
    }

    // Where an event falls, as a fraction of the step.
    double fractionOf (const Event& event) const
    {
        switch (grid)
        {
        case Grid::sixteenths:
            return (double) event.position / kGlideEvents;
        case Grid::eighths:
            return (double) event.position / kWobblePoints;
        case Grid::stepStart:
        default:
            return 0.0;
        }
    }

    // value is clamped to 0..127; last is the memory (-1 when nothing was sent yet); drawUnit() gives a value in
    // [0, 1) and is called only by the random shape.
    template <typename DrawUnit>
    static MidiCcLanePlan make (int shape, int slew, int value, double last, DrawUnit&& drawUnit)
    {
        MidiCcLanePlan plan;
        value = std::clamp (value, 0, 127);
        const bool knownLast = std::isfinite (last) && last >= 0.0;

        if (shape == hold && slew > 0 && knownLast)
        {
            plan.fillGlide (last, value, [slew] (double x) { return MidiCcSlew::holdProgress (x, slew); });
            return plan;
        }

        if (shape == ramp && knownLast)
        {
            if (std::abs (value - last) < 1.0e-9)
            {
                plan.memory = last;
                plan.add (0, last);
                return plan;
            }
            plan.fillGlide (last, value, [slew] (double x) { return MidiCcSlew::rampProgress (x, slew); });
            return plan;
        }

        if (shape == wobble)
        {
            plan.grid = Grid::eighths;
            plan.memory = value;
            for (int k = 0; k < kWobblePoints; ++k)
                plan.add (k, value + 32.0 * std::sin (2.0 * 3.14159265358979323846 * k / kWobblePoints));
            return plan;
        }

        if (shape == random)
        {
            const int drawn = std::clamp ((int) std::floor (drawUnit() * 128.0), 0, 127);
            plan.memory = drawn;
            plan.add (0, drawn);
            return plan;
        }

        plan.memory = value;
        plan.add (0, value);
        return plan;
    }

private:
    void add (int position, double value) { events[(size_t) count++] = Event{position, controllerValue (value)}; }

    template <typename Progress>
    void fillGlide (double last, int value, Progress&& progress)
    {
        grid = Grid::sixteenths;
        memory = last + progress (1.0) * (value - last);
        for (int k = 1; k <= kGlideEvents; ++k)
            add (k, last + progress ((double) k / kGlideEvents) * (value - last));
    }
};
