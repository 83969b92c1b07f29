#pragma once

// The host tests link none of the product code, so what a saved state must hold is written
// down here as the host sees it.

namespace velmor::host::test
{

/** The 18 parameters in the plug-in's order, with their plain ranges. */
struct ParameterInfo
{
    const char* id;
    float start, end;
    enum Kind
    {
        continuous,
        choice,
        toggle
    } kind;
};

inline constexpr ParameterInfo parameterTable[] {
    { "sync", 0.0f, 1.0f, ParameterInfo::toggle },
    { "delayMs", 1.0f, 2000.0f, ParameterInfo::continuous },
    { "division", 0.0f, 11.0f, ParameterInfo::choice },
    { "rightDelayMs", 1.0f, 2000.0f, ParameterInfo::continuous },
    { "rightDivision", 0.0f, 11.0f, ParameterInfo::choice },
    { "feedback", 0.0f, 1.0f, ParameterInfo::continuous },
    { "mix", 0.0f, 1.0f, ParameterInfo::continuous },
    { "highPass", 20.0f, 2000.0f, ParameterInfo::continuous },
    { "lowPass", 1000.0f, 20000.0f, ParameterInfo::continuous },
    { "modRate", 0.05f, 10.0f, ParameterInfo::continuous },
    { "modDepth", 0.0f, 1.0f, ParameterInfo::continuous },
    { "duck", 0.0f, 1.0f, ParameterInfo::continuous },
    { "character", 0.0f, 2.0f, ParameterInfo::choice },
    { "characterAmount", 0.0f, 1.0f, ParameterInfo::continuous },
    { "routing", 0.0f, 2.0f, ParameterInfo::choice },
    { "width", 0.0f, 2.0f, ParameterInfo::continuous },
    { "outputGain", -18.0f, 12.0f, ParameterInfo::continuous },
    { "bypass", 0.0f, 1.0f, ParameterInfo::toggle },
};

inline constexpr int numFactoryPresets = 5;

} // namespace velmor::host::test
