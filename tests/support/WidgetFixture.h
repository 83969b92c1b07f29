#pragma once

#include "editor/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::test
{
/** Paints a component and its children into an opaque-free ARGB image at its own size, the
    way JUCE's software renderer would draw it on screen (scale 1 unless given). */
inline juce::Image paintComponent (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** A mouse event at a point of a component, as JUCE would deliver it from the main mouse. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int numberOfClicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, position, now, numberOfClicks, false);
}

/** JUCE's GUI set up for the test (no window is opened) and one look-and-feel, as the editor
    would hand its widgets. */
class WidgetTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VelmorDelayAudioProcessorEditor::VelmorLookAndFeel lookAndFeel;
};
} // namespace velmor::test
