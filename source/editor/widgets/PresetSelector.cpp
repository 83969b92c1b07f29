#include "editor/widgets/PresetSelector.h"

#include "editor/EditorPalette.h"

using PresetSelector = VelmorDelayAudioProcessorEditor::PresetSelector;
using velmor::ui::PresetStepButton;

namespace
{
// The chevron buttons are this wide at each end; the menu band lies between them.
constexpr int stepButtonWidth = 50;
} // namespace

PresetSelector::PresetSelector (VelmorLookAndFeel& lookAndFeelToUse) :
    lookAndFeel (lookAndFeelToUse),
    previousButton (PresetStepButton::Direction::previous, palette::ivoryLight, palette::teal),
    nextButton (PresetStepButton::Direction::next, palette::ivoryLight, palette::teal),
    presetName ("Studio Default")
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    previousButton.setTooltip ("Load previous factory preset");
    nextButton.setTooltip ("Load next factory preset");

    previousButton.onClick = [this] {
        if (onPrevious)
            onPrevious();
    };

    nextButton.onClick = [this] {
        if (onNext)
            onNext();
    };

    menuButton.setName ("Open preset menu");
    menuButton.setTitle ("Open factory preset menu");
    menuButton.setTooltip ("Choose a factory preset");
    menuButton.setWantsKeyboardFocus (true);

    // The strip paints the name itself; the button only catches clicks over it. JUCE's default
    // button drawing also strokes an outline in the combo-box outline colour, which would box
    // the name in, so that goes transparent too.
    menuButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    menuButton.setColour (juce::TextButton::textColourOffId, juce::Colours::transparentBlack);
    menuButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);

    menuButton.onClick = [this] {
        if (onOpenMenu)
            onOpenMenu();
    };

    addAndMakeVisible (menuButton);

    setName ("Factory preset selector");
    setTitle ("Factory preset selector");
    setAccessible (true);
    setWantsKeyboardFocus (true);
}

PresetSelector::~PresetSelector() = default;

void PresetSelector::setPresetName (const juce::String& newName)
{
    if (newName == presetName)
        return;

    presetName = newName;
    repaint();
}

void PresetSelector::mouseUp (const juce::MouseEvent& e)
{
    // The menu button normally takes these clicks; this keeps the band working should a click
    // reach the strip itself.
    if (e.x >= stepButtonWidth && e.x < getWidth() - stepButtonWidth && onOpenMenu)
        onOpenMenu();
}

bool PresetSelector::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        if (onOpenMenu)
            onOpenMenu();

        return true;
    }

    return false;
}

void PresetSelector::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    previousButton.setBounds (0, 0, stepButtonWidth, h);
    nextButton.setBounds (w - stepButtonWidth, 0, stepButtonWidth, h);
    menuButton.setBounds (stepButtonWidth, 0, juce::jmax (w, 2 * stepButtonWidth) - 2 * stepButtonWidth, h);
}

void PresetSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (bounds.getX() + 2.0f, bounds.getY() + 1.0f, juce::jmax (0.0f, bounds.getWidth() - 4.0f),
                                    juce::jmax (0.0f, bounds.getHeight() - 2.0f));
    const auto corner = r.getHeight() * 0.5f;

    g.setColour (juce::Colours::black.withAlpha (0.14f));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), corner);

    g.setGradientFill (juce::ColourGradient (juce::Colour::fromRGB (49, 50, 49), r.getX(), r.getY(),
                                             juce::Colour::fromRGB (24, 26, 25), r.getX(), r.getY() + r.getHeight(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawRoundedRectangle (r, corner, 1.0f);

    // Columns 48 and w - 49 mirror each other across the strip, each just inside its chevron
    // button.
    g.drawVerticalLine (48, 8.0f, static_cast<float> (h - 8));
    g.drawVerticalLine (w - 49, 8.0f, static_cast<float> (h - 8));

    g.setColour (palette::ivoryLight);
    g.setFont (lookAndFeel.regular (18.0f));
    g.drawFittedText (presetName, 54, 0, juce::jmax (0, w - 108), h, juce::Justification::centred, 1, 0.8f);

    // The small downward triangle marks the middle as a menu; it sits inside the name area.
    const auto x0 = static_cast<float> (w - 67);
    const auto m = 0.48f * static_cast<float> (h);
    juce::Path menuMark;
    menuMark.addTriangle (x0 - 4.0f, m - 2.0f, x0 + 4.0f, m - 2.0f, x0, m + 3.0f);
    g.fillPath (menuMark);
}
