#pragma once

#include "engine/DelayChoices.h"
#include "processor/ParameterIDs.h"

namespace velmor
{

/** One parameter's value in a factory preset, in plain units: a switch as 0 or 1, a choice as
    its index. */
struct PresetValue
{
    const char* parameterID;
    float value;
};

/** A factory preset: its name, and a value for every parameter in the order in which applying
    the preset writes them, one change gesture each. Every preset switches bypass off, so that
    it always comes back audible. */
struct FactoryPreset
{
    const char* name;
    PresetValue values[18];
};

// In program order. The synced presets' free times equal their synced times at 120 BPM.
inline constexpr FactoryPreset factoryPresets[] {
    { "Studio Default",
      { { ids::sync, 1.0f }, { ids::delayMs, 375.0f }, { ids::division, 5.0f /* 1/8 D */ }, { ids::feedback, 0.38f }, { ids::mix, 0.42f }, { ids::highPass, 120.0f }, { ids::lowPass, 8000.0f }, { ids::modRate, 0.35f }, { ids::modDepth, 0.24f }, { ids::duck, 0.32f }, { ids::character, Character::tape }, { ids::characterAmount, 0.5f }, { ids::routing, Routing::stereo }, { ids::width, 1.0f }, { ids::outputGain, 0.0f }, { ids::bypass, 0.0f }, { ids::rightDelayMs, 500.0f }, { ids::rightDivision, 7.0f /* 1/4 */ } } },
    { "Clean Quarter",
      { { ids::sync, 1.0f }, { ids::delayMs, 500.0f }, { ids::division, 7.0f /* 1/4 */ }, { ids::feedback, 0.28f }, { ids::mix, 0.30f }, { ids::highPass, 80.0f }, { ids::lowPass, 16000.0f }, { ids::modRate, 0.20f }, { ids::modDepth, 0.05f }, { ids::duck, 0.15f }, { ids::character, Character::clean }, { ids::characterAmount, 0.0f }, { ids::routing, Routing::stereo }, { ids::width, 1.0f }, { ids::outputGain, 0.0f }, { ids::bypass, 0.0f }, { ids::rightDelayMs, 750.0f }, { ids::rightDivision, 8.0f /* 1/4 D */ } } },
    { "Tape Slap",
      { { ids::sync, 0.0f }, { ids::delayMs, 110.0f }, { ids::division, 7.0f /* 1/4 */ }, { ids::feedback, 0.18f }, { ids::mix, 0.28f }, { ids::highPass, 140.0f }, { ids::lowPass, 6500.0f }, { ids::modRate, 1.20f }, { ids::modDepth, 0.12f }, { ids::duck, 0.08f }, { ids::character, Character::tape }, { ids::characterAmount, 0.65f }, { ids::routing, Routing::stereo }, { ids::width, 0.8f }, { ids::outputGain, 0.0f }, { ids::bypass, 0.0f }, { ids::rightDelayMs, 165.0f }, { ids::rightDivision, 7.0f /* 1/4 */ } } },
    { "Lo-Fi Drift",
      { { ids::sync, 1.0f }, { ids::delayMs, 250.0f }, { ids::division, 4.0f /* 1/8 */ }, { ids::feedback, 0.46f }, { ids::mix, 0.46f }, { ids::highPass, 250.0f }, { ids::lowPass, 4800.0f }, { ids::modRate, 0.55f }, { ids::modDepth, 0.38f }, { ids::duck, 0.22f }, { ids::character, Character::lofi }, { ids::characterAmount, 0.7f }, { ids::routing, Routing::dual }, { ids::width, 1.25f }, { ids::outputGain, 0.0f }, { ids::bypass, 0.0f }, { ids::rightDelayMs, 375.0f }, { ids::rightDivision, 5.0f /* 1/8 D */ } } },
    { "Ping-Pong Wash",
      { { ids::sync, 1.0f }, { ids::delayMs, 750.0f }, { ids::division, 8.0f /* 1/4 D */ }, { ids::feedback, 0.64f }, { ids::mix, 0.52f }, { ids::highPass, 180.0f }, { ids::lowPass, 7200.0f }, { ids::modRate, 0.18f }, { ids::modDepth, 0.18f }, { ids::duck, 0.45f }, { ids::character, Character::tape }, { ids::characterAmount, 0.45f }, { ids::routing, Routing::pingPong }, { ids::width, 1.4f }, { ids::outputGain, 0.0f }, { ids::bypass, 0.0f }, { ids::rightDelayMs, 750.0f }, { ids::rightDivision, 8.0f /* 1/4 D */ } } },
};

inline constexpr int numFactoryPresets = static_cast<int> (sizeof (factoryPresets) / sizeof (factoryPresets[0]));

} // namespace velmor
