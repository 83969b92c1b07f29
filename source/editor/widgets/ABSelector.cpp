#include "editor/widgets/ABSelector.h"

#include "editor/EditorPalette.h"

using ABSelector = VelmorDelayAudioProcessorEditor::ABSelector;

ABSelector::ABSelector (VelmorLookAndFeel& lookAndFeelToUse) :
    lookAndFeel (lookAndFeelToUse)
{
    const juce::String title ("A/B comparison state");
    setName (title);
    setTitle (title);
    setWantsKeyboardFocus (true);
    setAccessible (true);
}

void ABSelector::setSelectedIndex (int index)
{
    // A slot outside the two would light neither letter and make every click a request.
    selectedIndex = juce::jlimit (0, 1, index);
    repaint();
}

void ABSelector::request (int index)
{
    if (onChange)
        onChange (index);
}

void ABSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto index = e.x >= getWidth() / 2 ? 1 : 0;

    // The shown slot only changes once the editor has switched, so the test is against what
    // is shown rather than against the last request.
    if (index != selectedIndex)
        request (index);

    grabKeyboardFocus();
}

bool ABSelector::keyPressed (const juce::KeyPress& key)
{
    // No test against the shown slot here: the editor ignores a request for the active one.
    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::upKey)
    {
        request (0);
        return true;
    }

    if (key == juce::KeyPress::rightKey || key == juce::KeyPress::downKey)
    {
        request (1);
        return true;
    }

    return false;
}

void ABSelector::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto half = width / 2;
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (bounds.getX() + 0.75f, bounds.getY() + 0.75f, juce::jmax (0.0f, bounds.getWidth() - 1.5f),
                                    juce::jmax (0.0f, bounds.getHeight() - 1.5f));

    g.setColour (palette::ivoryLight.withAlpha (0.7f));
    g.fillRoundedRectangle (r, 10.0f);

    g.setColour (palette::line);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);
    g.drawVerticalLine (half, 7.0f, static_cast<float> (height - 7));

    g.setFont (lookAndFeel.semibold (15.0f));

    g.setColour (selectedIndex == 0 ? palette::copper : palette::secondary);
    g.drawText ("A", 0, 0, half, height, juce::Justification::centred, true);

    g.setColour (selectedIndex == 1 ? palette::copper : palette::secondary);
    g.drawText ("B", half, 0, width - half, height, juce::Justification::centred, true);
}
