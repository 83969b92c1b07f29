#pragma once

/** The string IDs of the 18 host parameters, in host order. The processor, the editor's
    attachments, the saved state and the tests all name a parameter through these. */
namespace velmor::ids
{
inline constexpr auto sync = "sync";
inline constexpr auto delayMs = "delayMs";
inline constexpr auto division = "division";
inline constexpr auto rightDelayMs = "rightDelayMs";
inline constexpr auto rightDivision = "rightDivision";
inline constexpr auto feedback = "feedback";
inline constexpr auto mix = "mix";
inline constexpr auto highPass = "highPass";
inline constexpr auto lowPass = "lowPass";
inline constexpr auto modRate = "modRate";
inline constexpr auto modDepth = "modDepth";
inline constexpr auto duck = "duck";
inline constexpr auto character = "character";
inline constexpr auto characterAmount = "characterAmount";
inline constexpr auto routing = "routing";
inline constexpr auto width = "width";
inline constexpr auto outputGain = "outputGain";
inline constexpr auto bypass = "bypass";

/** Every ID in host order. */
inline constexpr const char* all[] { sync, delayMs, division, rightDelayMs, rightDivision, feedback, mix,
                                     highPass, lowPass, modRate, modDepth, duck, character, characterAmount,
                                     routing, width, outputGain, bypass };
} // namespace velmor::ids
