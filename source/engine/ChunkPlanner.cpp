#include "DelayEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/SeparateRounding.h"

namespace velmor
{

int DelayEngine::planChunk (const FrameControls& c, int framesLeft, bool stereo,
                            double& wrapL, double& wrapR) const noexcept
{
    // A NaN anywhere in the read positions (only ever from NaN settings) is the frame loop's to handle.
    if (! (std::isfinite (lfo.phase) && std::isfinite (c.lfoStep) && std::isfinite (c.swing)))
        return 0;

    const int length = static_cast<int> (delayBuffers[0].size());
    int frames = std::min ({ framesLeft, maxChunkFrames, length - writePosition });

    // The swing moves a read at most this far from its delay; the extra sample covers the
    // rounding of the rotated sine.
    const double reach = std::abs (c.swing) + 1.0;

    const auto plan = [&] (double delay, double& wrap) {
        const double shortest = delay - reach;
        const double longest = delay + reach;

        // Frame j of the chunk reads no nearer than j + 3 samples behind its own write, so its
        // four taps all lie behind the chunk's first write: nothing it reads is written in it.
        if (! (shortest >= 3.0))
        {
            frames = 0;
            return;
        }

        frames = std::min (frames, static_cast<int> (std::min (shortest - 2.0, static_cast<double> (maxChunkFrames))));

        // All of the chunk's taps either lie after the line's start or all wrap to its end.
        const double firstPosition = static_cast<double> (writePosition) - longest;
        const double lastPosition = static_cast<double> (writePosition + frames - 1) - shortest;

        if (firstPosition >= 1.0)
            wrap = 0.0;
        else if (lastPosition < -3.0)
            wrap = static_cast<double> (length);
        else
            frames = 0;
    };

    plan (c.delayL, wrapL);

    if (stereo && frames > 0)
        plan (c.delayR, wrapR);

    // Whole groups of four keep every lane busy; only a short tail runs a partial group.
    return frames >= 4 ? frames & ~3 : frames;
}

} // namespace velmor
