// What the window's background draws for the current parameters: every heading, value text,
// caption and the sync text, each under the control it belongs to, and the routing diagram's
// shape, in every arrangement. Checked through the texts and lines the paint call draws, so a
// change of look keeps the tests while a wrong value, caption or shape fails them.

#include "DrawingRecorder.h"
#include "EditorFixture.h"

#include "editor/EditorPalette.h"
#include "engine/DelayChoices.h"
#include "processor/ParameterIDs.h"

#include <algorithm>

using velmor::test::DrawingRecorder;
using velmor::test::EditorTest;

namespace ids = velmor::ids;

namespace
{
/** Paints the window's own background (children excluded) and records what it draws. */
std::unique_ptr<DrawingRecorder> recordBackground (juce::Component& window)
{
    const juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    auto recorder = std::make_unique<DrawingRecorder> (image);
    juce::Graphics g (*recorder);
    window.paint (g);
    return recorder;
}
} // namespace

TEST_F (EditorTest, TheBackgroundDrawsEachTextForTheCurrentParametersUnderItsControl)
{
    auto& window = open();
    ASSERT_EQ (window.getWidth(), 1280); // one design unit per pixel

    // Values that all read differently, so that any text showing the wrong parameter is seen.
    setPlain (ids::feedback, 0.64f);
    setPlain (ids::mix, 0.52f);
    setPlain (ids::characterAmount, 0.45f);
    setPlain (ids::highPass, 250.0f);
    setPlain (ids::lowPass, 4800.0f);
    setPlain (ids::modRate, 0.55f);
    setPlain (ids::modDepth, 0.38f);
    setPlain (ids::duck, 0.22f);
    setPlain (ids::character, static_cast<float> (velmor::Character::lofi));

    const auto ink = palette::text, accent = palette::teal, copper = palette::copper;

    const struct
    {
        const char* text;
        const char* knob; // drawn centred under or over this knob
        juce::Colour colour;
    } placedTexts[] {
        { "FEEDBACK", "feedbackSlider", ink },
        { "64 %", "feedbackSlider", ink },
        { "MIX", "mixSlider", ink },
        { "52 %", "mixSlider", ink },
        { "AMOUNT  45 %", "characterAmountSlider", copper },
        { "HPF", "highPassSlider", ink },
        { "250 Hz", "highPassSlider", accent },
        { "LPF", "lowPassSlider", ink },
        { "4.8 kHz", "lowPassSlider", accent },
        { "RATE", "modRateSlider", ink },
        { "0.55 Hz", "modRateSlider", accent },
        { "DEPTH", "modDepthSlider", ink },
        { "38 %", "modDepthSlider", accent },
        { "22 %", "duckSlider", accent },
    };

    for (const int routing : { velmor::Routing::stereo, velmor::Routing::dual, velmor::Routing::pingPong })
    {
        for (const bool sync : { true, false })
        {
            SCOPED_TRACE (::testing::Message() << "routing " << routing << (sync ? ", synced" : ", free"));
            setPlain (ids::routing, static_cast<float> (routing));
            setPlain (ids::sync, sync ? 1.0f : 0.0f);
            Probe::tick (window); // the arrangement follows the parameters

            const auto drawn = recordBackground (window);

            for (const auto& placed : placedTexts)
            {
                const auto found = drawn->find (placed.text);
                ASSERT_EQ (found.size(), 1u) << '"' << placed.text << '"';

                EXPECT_EQ (found.front().colour, placed.colour) << '"' << placed.text << '"';

                const auto knob = Probe::knob (window, placed.knob).getBounds();
                EXPECT_GE (found.front().centreX(), static_cast<float> (knob.getX())) << placed.text << " under " << placed.knob;
                EXPECT_LE (found.front().centreX(), static_cast<float> (knob.getRight())) << placed.text << " under " << placed.knob;
            }

            const bool dual = routing == velmor::Routing::dual;
            EXPECT_EQ (drawn->find ("DUAL TIME").size(), dual ? 1u : 0u);
            EXPECT_EQ (drawn->find ("TIME").size(), dual ? 0u : 1u);
            EXPECT_EQ (drawn->find ("SYNC: HOST").size(), sync ? 1u : 0u);
            EXPECT_EQ (drawn->find ("SYNC: FREE").size(), sync ? 0u : 1u);

            for (const auto* heading : { "CHARACTER", "TONE", "MOD", "DUCK", "ROUTING", "DUAL TIME", "TIME", "SYNC: HOST", "SYNC: FREE" })
                for (const auto& found : drawn->find (heading))
                    EXPECT_EQ (found.colour, ink) << heading;

            for (const auto* heading : { "CHARACTER", "TONE", "MOD", "DUCK", "ROUTING" })
                EXPECT_EQ (drawn->find (heading).size(), 1u) << heading;

            // The title, and the channel labels: the signal row's L in copper and R in teal,
            // both ends of the routing diagram in teal.
            const auto title = drawn->find ("DELAY");
            ASSERT_EQ (title.size(), 1u);
            EXPECT_EQ (title.front().colour, copper);

            const auto colourCount = [] (const std::vector<velmor::test::DrawnText>& found, juce::Colour colour) {
                return std::count_if (found.begin(), found.end(), [colour] (const auto& text) { return text.colour == colour; });
            };

            const auto lefts = drawn->find ("L"), rights = drawn->find ("R");
            EXPECT_EQ (lefts.size(), 3u);
            EXPECT_EQ (colourCount (lefts, copper), 1);
            EXPECT_EQ (colourCount (lefts, accent), 2);
            EXPECT_EQ (rights.size(), 3u);
            EXPECT_EQ (colourCount (rights, accent), 3);
        }
    }
}

TEST_F (EditorTest, TheRoutingDiagramCrossesForPingPongOnly)
{
    auto& window = open();

    for (const int routing : { velmor::Routing::stereo, velmor::Routing::dual, velmor::Routing::pingPong })
    {
        SCOPED_TRACE (::testing::Message() << "routing " << routing);
        setPlain (ids::routing, static_cast<float> (routing));
        Probe::tick (window);

        // The diagram's two lines join the L and R labels on either side of the routing
        // selector; anything else drawn there would be a third line.
        const auto selector = widget ("routingSelector").getBounds().toFloat();
        const auto drawn = recordBackground (window);
        int diagramLines = 0, crossingLines = 0;

        for (const auto& line : drawn->lines)
        {
            if (line.getStartX() < selector.getX() || line.getEndX() > selector.getRight() + 20.0f
                || line.getLength() < selector.getWidth() * 0.5f)
                continue;

            ++diagramLines;
            crossingLines += std::abs (line.getEndY() - line.getStartY()) > 1.0f ? 1 : 0;
        }

        EXPECT_EQ (diagramLines, 2);
        EXPECT_EQ (crossingLines, routing == velmor::Routing::pingPong ? 2 : 0);
    }
}

TEST_F (EditorTest, TheAdvancedPanelHidesTheLowerSectionsTextsButNotTheUpperOnes)
{
    auto& window = open();
    setPlain (ids::highPass, 250.0f);
    setPlain (ids::sync, 1.0f);
    Probe::tick (window);

    const auto onlyBeneathThePanel = { "CHARACTER", "TONE", "MOD", "DUCK", "ROUTING", "HPF", "LPF", "RATE", "DEPTH", "250 Hz" };
    const auto always = { "DELAY", "FEEDBACK", "MIX", "TIME", "SYNC: HOST" };

    for (const bool advanced : { false, true, false })
    {
        SCOPED_TRACE (advanced ? "advanced panel open" : "advanced panel closed");

        if (Probe::advancedVisible (window) != advanced)
            Probe::advancedButton (window).onClick();

        ASSERT_EQ (Probe::advancedVisible (window), advanced);
        const auto drawn = recordBackground (window);

        for (const auto* text : onlyBeneathThePanel)
            EXPECT_EQ (drawn->find (text).size(), advanced ? 0u : 1u) << text;

        for (const auto* text : always)
            EXPECT_EQ (drawn->find (text).size(), 1u) << text;
    }
}
