#pragma once

// What a paint call draws, as a list of texts and lines: JUCE's software renderer does the
// drawing, and on the way every run of glyphs is turned back into its text (with where it
// starts and ends and its colour) and every thick line is noted. Tests then check what is
// drawn without depending on how it looks.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace velmor::test
{

struct DrawnText
{
    juce::String text;
    juce::Point<float> first, last; // where the first and the last glyph start, in the painter's units
    juce::Colour colour;

    float centreX() const noexcept { return (first.x + last.x) * 0.5f; }
};

class DrawingRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit DrawingRecorder (const juce::Image& image) :
        juce::LowLevelGraphicsSoftwareRenderer (image)
    {
    }

    std::vector<DrawnText> texts;
    std::vector<juce::Line<float>> lines;

    void drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override
    {
        if (! glyphs.empty())
            texts.push_back ({ decode (getFont(), glyphs), positions.front().transformedBy (transform),
                               positions.back().transformedBy (transform), stack->fillType.colour });

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphs, positions, transform);
    }

    void drawLineWithThickness (const juce::Line<float>& line, float thickness) override
    {
        lines.push_back (line);
        juce::LowLevelGraphicsSoftwareRenderer::drawLineWithThickness (line, thickness);
    }

    /** Every drawn text equal to `text`. */
    std::vector<DrawnText> find (const juce::String& text) const
    {
        std::vector<DrawnText> found;

        for (const auto& drawn : texts)
            if (drawn.text == text)
                found.push_back (drawn);

        return found;
    }

private:
    /** The characters behind a font's glyph numbers, learnt by drawing every printable ASCII
        character in that font into a context that keeps the glyph numbers it is given. */
    static juce::String decode (const juce::Font& font, juce::Span<const uint16_t> glyphs)
    {
        static std::map<juce::String, std::map<int, juce::juce_wchar>> characterMaps;
        auto& characters = characterMaps[font.getTypefaceName() + "/" + font.getTypefaceStyle()];

        if (characters.empty())
        {
            struct GlyphCapture final : public juce::LowLevelGraphicsSoftwareRenderer
            {
                using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

                void drawGlyphs (juce::Span<const uint16_t> drawn, juce::Span<const juce::Point<float>>,
                                 const juce::AffineTransform&) override
                {
                    captured.insert (captured.end(), drawn.begin(), drawn.end());
                }

                std::vector<uint16_t> captured;
            };

            // Each character between two bars, so that a space is drawn as a glyph too.
            for (juce::juce_wchar c = 32; c < 127; ++c)
            {
                GlyphCapture capture (juce::Image (juce::Image::ARGB, 1, 1, true));
                juce::Graphics g (capture);
                juce::GlyphArrangement arrangement;
                arrangement.addLineOfText (font, "|" + juce::String::charToString (c) + "|", 0.0f, 0.0f);
                arrangement.draw (g);

                if (capture.captured.size() == 3)
                    characters[capture.captured[1]] = c;
            }
        }

        juce::String text;

        for (const auto glyph : glyphs)
        {
            const auto found = characters.find (glyph);
            text += found != characters.end() ? juce::String::charToString (found->second) : juce::String ("?");
        }

        return text;
    }
};

} // namespace velmor::test
