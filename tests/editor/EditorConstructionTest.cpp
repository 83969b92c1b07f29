#include "EditorFixture.h"

using velmor::test::EditorTest;
using velmor::test::GestureCounter;

TEST_F (EditorTest, EveryConfiguredControlHasItsNameTitleAndTooltip)
{
    const struct
    {
        const char* member;
        const char* title;
        const char* tooltip;
    } controls[] {
        { "feedbackSlider", "Feedback", "Amount of delayed signal returned to the delay input" },
        { "delayMsSlider", "Delay time", "Free-running delay time in milliseconds" },
        { "divisionSlider", "Delay division", "Tempo-synchronised rhythmic delay division" },
        { "rightDelayMsSlider", "Right delay time", "Independent right-channel delay time in Dual mode" },
        { "rightDivisionSlider", "Right delay division", "Independent right-channel rhythmic division in Dual mode" },
        { "mixSlider", "Dry wet mix", "Blend between the dry and delayed signals" },
        { "highPassSlider", "High-pass filter", "Remove low frequencies from delay repeats" },
        { "lowPassSlider", "Low-pass filter", "Remove high frequencies from delay repeats" },
        { "modRateSlider", "Modulation rate", "Delay-time modulation speed" },
        { "modDepthSlider", "Modulation depth", "Delay-time modulation amount" },
        { "duckSlider", "Ducking", "Reduce repeats while the input signal is present" },
        { "characterAmountSlider", "Character amount", "Intensity of Tape saturation or LoFi degradation" },
        { "widthSlider", "Stereo width", "Width of the delayed stereo signal" },
        { "outputGainSlider", "Output gain", "Final output trim in decibels" },
        { "copyButton", "Copy A/B state", "Copy the active comparison state into the other slot" },
        { "tapButton", "Tap delay time", "Tap twice to set a free-running delay time" },
    };

    auto& window = open();

    for (const auto& c : controls)
    {
        auto& control = widget (c.member);
        EXPECT_EQ (control.getName(), c.title) << c.member;
        EXPECT_EQ (control.getTitle(), c.title) << c.member;

        auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&control);
        ASSERT_NE (tooltipClient, nullptr) << c.member;
        EXPECT_EQ (tooltipClient->getTooltip(), c.tooltip) << c.member;
    }

    EXPECT_EQ (Probe::copyButton (window).getButtonText(), "COPY A > B");
    EXPECT_EQ (Probe::tapButton (window).getButtonText(), "TAP");
    EXPECT_EQ (&Probe::tapButton (window).getLookAndFeel(), &Probe::lookAndFeel (window));
    EXPECT_EQ (&Probe::copyButton (window).getLookAndFeel(), &Probe::lookAndFeel (window));
    EXPECT_NE (&window.getLookAndFeel(), &Probe::lookAndFeel (window)) << "the window itself keeps JUCE's look";
}

TEST_F (EditorTest, KnobsMoveOverTheirParametersRangeAndDoubleClickToTheDefault)
{
    // Once attached, a knob takes its parameter's own range and step.
    const struct
    {
        const char* member;
        double minimum, maximum, interval, defaultValue;
    } knobs[] {
        { "delayMsSlider", 1.0, 2000.0, 0.1, 375.0 },
        { "divisionSlider", 0.0, 11.0, 1.0, 5.0 },
        { "rightDivisionSlider", 0.0, 11.0, 1.0, 7.0 },
        { "feedbackSlider", 0.0, 1.0, 0.001, 0.38 },
        { "highPassSlider", 20.0, 2000.0, 1.0, 120.0 },
        { "outputGainSlider", -18.0, 12.0, 0.1, 0.0 },
    };

    auto& window = open();

    for (const auto& k : knobs)
    {
        auto& knob = Probe::knob (window, k.member);
        EXPECT_NEAR (knob.getMinimum(), k.minimum, 1.0e-4) << k.member;
        EXPECT_NEAR (knob.getMaximum(), k.maximum, 1.0e-4) << k.member;
        EXPECT_NEAR (knob.getInterval(), k.interval, 1.0e-6) << k.member;
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled()) << k.member;
        EXPECT_NEAR (knob.getDoubleClickReturnValue(), k.defaultValue, 1.0e-3) << k.member;
    }
}

TEST_F (EditorTest, OpeningShowsTheStateButWritesNoParameter)
{
    processor.applyFactoryPreset (2);
    setPlain ("character", static_cast<float> (velmor::Character::clean));

    std::vector<std::unique_ptr<GestureCounter>> counters;

    for (auto* parameter : processor.getParameters())
        counters.push_back (std::make_unique<GestureCounter> (*parameter));

    auto& window = open();

    for (const auto& counter : counters)
    {
        EXPECT_EQ (counter->begins, 0);
        EXPECT_EQ (counter->changes, 0);
    }

    EXPECT_EQ (Probe::presetIndex (window), 0);
    EXPECT_FALSE (widget ("characterAmountSlider").isEnabled());
    EXPECT_NEAR (widget ("characterAmountSlider").getAlpha(), 0.62f, 1.0f / 255.0f);
    EXPECT_TRUE (widget ("delayMsSlider").isVisible()) << "Tape Slap runs free";
    EXPECT_FALSE (widget ("advancedPanel").isVisible());
    EXPECT_FALSE (widget ("widthSlider").isShowing());
}

TEST_F (EditorTest, ManyWindowsOpenAndCloseWithoutLeaksOrCrossTalk)
{
    // JUCE's leak detector and, under AddressSanitizer, LeakSanitizer report anything left over.
    for (int i = 0; i < 20; ++i)
    {
        auto& window = open();
        Probe::tick (window);
        editor.reset();
    }

    auto first = std::make_unique<Editor> (processor);
    auto second = std::make_unique<Editor> (processor);
    EXPECT_NE (&EditorProbe::lookAndFeel (*first), &EditorProbe::lookAndFeel (*second));

    first.reset();

    // The survivor's fonts belong to it alone; painting it after the other closed must work.
    const auto image = second->createComponentSnapshot (second->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1280);
    EditorProbe::tick (*second);
}
