// What the window's background draws for the current parameters: every heading, value text,
// caption and the sync text, each under the control it belongs to, and the routing diagram's
// shape, in every arrangement. Checked through the texts and lines the paint call draws, so a
// change of look keeps the tests while a wrong value, caption or shape fails them.

#include "DrawingRecorder.h"
#include "EditorFixture.h"

#include "engine/DelayChoices.h"
#include "processor/ParameterIDs.h"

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

    const struct
    {
        const char* text;
        const char* knob; // drawn centred under or over this knob
    } placedTexts[] {
        { "FEEDBACK", "feedbackSlider" },
        { "64 %", "feedbackSlider" },
        { "MIX", "mixSlider" },
        { "52 %", "mixSlider" },
        { "AMOUNT  45 %", "characterAmountSlider" },
        { "HPF", "highPassSlider" },
        { "250 Hz", "highPassSlider" },
        { "LPF", "lowPassSlider" },
        { "4.8 kHz", "lowPassSlider" },
        { "RATE", "modRateSlider" },
        { "0.55 Hz", "modRateSlider" },
        { "DEPTH", "modDepthSlider" },
        { "38 %", "modDepthSlider" },
        { "22 %", "duckSlider" },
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

                const auto knob = Probe::knob (window, placed.knob).getBounds();
                EXPECT_GE (found.front().centreX(), static_cast<float> (knob.getX())) << placed.text << " under " << placed.knob;
                EXPECT_LE (found.front().centreX(), static_cast<float> (knob.getRight())) << placed.text << " under " << placed.knob;
            }

            const bool dual = routing == velmor::Routing::dual;
            EXPECT_EQ (drawn->find ("DUAL TIME").size(), dual ? 1u : 0u);
            EXPECT_EQ (drawn->find ("TIME").size(), dual ? 0u : 1u);
            EXPECT_EQ (drawn->find ("SYNC: HOST").size(), sync ? 1u : 0u);
            EXPECT_EQ (drawn->find ("SYNC: FREE").size(), sync ? 0u : 1u);

            for (const auto* heading : { "CHARACTER", "TONE", "MOD", "DUCK", "ROUTING" })
                EXPECT_EQ (drawn->find (heading).size(), 1u) << heading;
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
