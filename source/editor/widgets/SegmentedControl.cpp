#include "editor/widgets/SegmentedControl.h"

#include "editor/EditorPalette.h"

using SegmentedControl = VelmorDelayAudioProcessorEditor::SegmentedControl;

SegmentedControl::SegmentedControl (VelmorLookAndFeel& lookAndFeelToUse, juce::StringArray itemsToShow,
                                    juce::Colour accentColour, juce::String title) :
    lookAndFeel (lookAndFeelToUse),
    items (std::move (itemsToShow)),
    accent (accentColour)
{
    // Every index below assumes at least one segment.
    jassert (! items.isEmpty());

    setName (title);
    setTitle (title);
    setWantsKeyboardFocus (true);
    setAccessible (true);
}

int SegmentedControl::limitToItems (int index) const noexcept
{
    return juce::jlimit (0, juce::jmax (0, items.size() - 1), index);
}

void SegmentedControl::setSelectedIndex (int index)
{
    const auto limited = limitToItems (index);

    if (limited == selectedIndex)
        return;

    selectedIndex = limited;
    repaint();
}

void SegmentedControl::selectByUser (int index)
{
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();

    if (onChange)
        onChange (selectedIndex);
}

void SegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    const auto n = items.size();

    if (n > 0)
    {
        // The whole width counts, not the inset box that paint draws. The limits are applied
        // before the conversion to int: a zero-wide control gives an infinite or NaN position,
        // which must never reach the cast.
        const auto position = e.position.x / static_cast<float> (getWidth()) * static_cast<float> (n);
        auto index = 0;

        if (position >= static_cast<float> (n - 1))
            index = n - 1;
        else if (position > 0.0f)
            index = static_cast<int> (position);

        selectByUser (index);
    }

    grabKeyboardFocus();
}

bool SegmentedControl::keyPressed (const juce::KeyPress& key)
{
    const auto n = items.size();
    const auto stepsLeft = key == juce::KeyPress::leftKey || key == juce::KeyPress::upKey;
    const auto stepsRight = key == juce::KeyPress::rightKey || key == juce::KeyPress::downKey;

    if (! stepsLeft && ! stepsRight)
        return false;

    if (n > 0)
        selectByUser (stepsLeft ? juce::jmin (n - 1, juce::jmax (selectedIndex, 1) - 1)
                                : juce::jmax (0, juce::jmin (selectedIndex + 1, n - 1)));

    // An arrow at either end is still ours, so it never travels on to move something else.
    return true;
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto n = items.size();
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (bounds.getX() + 0.75f, bounds.getY() + 0.75f, juce::jmax (0.0f, bounds.getWidth() - 1.5f),
                                    juce::jmax (0.0f, bounds.getHeight() - 1.5f));

    g.setColour (palette::ivoryLight.withAlpha (0.82f));
    g.fillRoundedRectangle (r, 12.0f);

    if (n == 0)
    {
        g.setColour (palette::line);
        g.drawRoundedRectangle (r, 12.0f, 1.0f);
        return;
    }

    const auto w = r.getWidth() / static_cast<float> (n);
    const juce::Rectangle<float> s (r.getX() + w * static_cast<float> (selectedIndex), r.getY(), w, r.getHeight());

    // The end segments keep the field's rounded outer corners; their inner side is squared off
    // so the fill meets the divider the way a middle segment does.
    g.setColour (accent);

    if (selectedIndex == 0)
    {
        g.fillRoundedRectangle (s, 10.0f);
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (s.getX() + 0.55f * w, s.getY(), s.getRight(), s.getBottom()));
    }
    else if (selectedIndex == n - 1)
    {
        g.fillRoundedRectangle (s, 10.0f);
        g.fillRect (juce::Rectangle<float> (s.getX(), s.getY(), w - 0.55f * w, s.getHeight()));
    }
    else
    {
        g.fillRect (s);
    }

    g.setColour (palette::line);

    for (int i = 1; i < n; ++i)
        g.drawVerticalLine (juce::roundToInt (r.getX() + w * static_cast<float> (i)), r.getY() + 5.0f, r.getBottom() - 5.0f);

    g.drawRoundedRectangle (r, 12.0f, 1.0f);

    g.setFont (lookAndFeel.semibold (14.0f));

    for (int i = 0; i < n; ++i)
    {
        g.setColour (i == selectedIndex ? juce::Colours::white : palette::text);
        g.drawFittedText (items[i], juce::roundToInt (r.getX() + w * static_cast<float> (i)), juce::roundToInt (r.getY()),
                          juce::roundToInt (w), juce::roundToInt (r.getHeight()), juce::Justification::centred, 1, 0.75f);
    }
}
