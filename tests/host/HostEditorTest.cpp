// The editor the way a user first meets it: the harness opens it inside a real window on an X
// server of its own, photographs what the server shows, drags the window to a new size,
// photographs it again and closes it. The pictures are left in the build folder to look at.

#include "HostHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <memory>

#include <unistd.h>

namespace velmor::host::test
{
namespace
{
    const juce::Colour editorBackground { 244, 241, 234 }; // the editor's ivory canvas

    juce::File findOnPath (const juce::String& program)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        {
            const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (program);

            if (candidate.existsAsFile())
                return candidate;
        }

        return {};
    }

    juce::File snapshotFolder()
    {
        return juce::File (VELMOR_HOST_SNAPSHOT_DIR);
    }

    /** The JSON report the harness prints last; standard error may come before it. */
    juce::var reportIn (const juce::String& output)
    {
        const auto start = output.startsWith ("{") ? 0 : output.indexOf ("\n{") + 1;
        return start >= 0 ? juce::JSON::parse (output.substring (start)) : juce::var();
    }

    bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** What a picture is made of: its most common colour and how much of it is near a colour. */
    struct ColourCensus
    {
        ColourCensus (const juce::Image& image, juce::Rectangle<int> area, juce::Colour reference)
        {
            std::map<juce::uint32, int> counts;
            area = area.getIntersection (image.getBounds());

            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto colour = image.getPixelAt (x, y);
                    ++counts[colour.getARGB()];

                    if (nearColour (colour, reference, 6))
                        ++nearReference;

                    if (colour.getPerceivedBrightness() < 0.35f)
                        ++dark;
                }
            }

            for (const auto& [argb, count] : counts)
            {
                if (count > commonest)
                {
                    commonest = count;
                    commonestColour = juce::Colour (argb);
                }
            }

            distinct = static_cast<int> (counts.size());
            pixels = area.getWidth() * area.getHeight();
        }

        double shareNearReference() const { return pixels > 0 ? nearReference / static_cast<double> (pixels) : 0.0; }
        double shareDark() const { return pixels > 0 ? dark / static_cast<double> (pixels) : 0.0; }

        int distinct = 0;
        int pixels = 0;
        int nearReference = 0;
        int dark = 0;
        int commonest = 0;
        juce::Colour commonestColour;
    };

    int sizeValue (const juce::var& size, const char* dimension)
    {
        return static_cast<int> (size[dimension]);
    }

    /** One run of `velmor_host editor` under xvfb-run, shared by every test here: starting an X
        server and the plug-in's window takes seconds. */
    struct EditorSession
    {
        HarnessRun run;
        juce::var report;
        juce::Image opened;
        juce::Image resized;
    };

    std::unique_ptr<EditorSession> runEditorSession (const juce::File& xvfbRun)
    {
        auto session = std::make_unique<EditorSession>();

        // CTest runs each test of this suite in a process of its own, several at once, and each
        // runs a session: every session writes its own files (a shared name could be replaced
        // or deleted by another session between writing and reading) and starts looking for a
        // free X display at its own number (xvfb-run -a takes the first whose lock file is
        // missing, and two servers started together could both take it).
        const auto processId = static_cast<int> (getpid());
        const auto ownName = [processId] (const char* name) { return snapshotFolder().getChildFile (juce::String (name) + "-" + juce::String (processId) + ".png"); };
        const auto opened = ownName ("editor-opened");
        const auto resized = ownName ("editor-resized");

        // 1024 x 640 is off the editor's proportions on purpose: its own constraints must answer
        // with the nearest size they allow.
        session->run = runProcess ({ xvfbRun.getFullPathName(), "-a", "-n", juce::String (1000 + processId % 1000),
                                     "-s", "-screen 0 1920x1200x24",
                                     harnessExecutable().getFullPathName(), "editor", bundlePath(),
                                     "--screenshot", opened.getFullPathName(),
                                     "--resize", "1024x640",
                                     "--resized-screenshot", resized.getFullPathName(),
                                     "--json" },
                                   true);

        session->report = reportIn (session->run.output);
        session->opened = juce::ImageFileFormat::loadFrom (opened);
        session->resized = juce::ImageFileFormat::loadFrom (resized);

        // Keep the latest pair under plain names for people to look at.
        opened.moveFileTo (snapshotFolder().getChildFile ("editor-opened.png"));
        resized.moveFileTo (snapshotFolder().getChildFile ("editor-resized.png"));
        return session;
    }
} // namespace

class HostEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (const auto xvfbRun = findOnPath ("xvfb-run"); xvfbRun != juce::File())
            session = runEditorSession (xvfbRun);
    }

    static void TearDownTestSuite()
    {
        session.reset();
    }

    void SetUp() override
    {
        if (session == nullptr)
            GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it), so there is no X server to open the editor on";

        ASSERT_TRUE (harnessExecutable().existsAsFile()) << harnessExecutable().getFullPathName();
        ASSERT_EQ (session->run.exitCode, 0) << session->run.output;
        ASSERT_TRUE (session->report.isObject()) << "no JSON report in:\n"
                                                 << session->run.output;
    }

    static const juce::var& report() { return session->report; }

    static std::unique_ptr<EditorSession> session;
};

std::unique_ptr<EditorSession> HostEditorTest::session;

TEST_F (HostEditorTest, EditorOpensAtItsDesignSizeAndPaints)
{
    const auto& opened = report()["opened"];

    EXPECT_TRUE (static_cast<bool> (report()["resizable"]));
    EXPECT_EQ (sizeValue (opened["editor"], "width"), 1280);
    EXPECT_EQ (sizeValue (opened["editor"], "height"), 797);
    EXPECT_TRUE (static_cast<bool> (opened["painted"])) << "the window never settled into a painted picture";
}

TEST_F (HostEditorTest, EditorReportsItsSizeLimits)
{
    const auto& limits = report()["limits"];

    // 1024 x 638 is a pixel off the 1280 : 797 ratio, so the smallest size may round to 1025.
    EXPECT_NEAR (sizeValue (limits["minimum"], "width"), 1024, 1);
    EXPECT_NEAR (sizeValue (limits["minimum"], "height"), 638, 1);
    EXPECT_EQ (sizeValue (limits["maximum"], "width"), 1600);
    EXPECT_NEAR (sizeValue (limits["maximum"], "height"), 996, 1);
}

TEST_F (HostEditorTest, DraggingTheWindowKeepsTheEditorsProportions)
{
    const auto& resized = report()["resized"];

    EXPECT_EQ (sizeValue (resized["requested"], "width"), 1024);
    EXPECT_NEAR (sizeValue (resized["editor"], "width"), 1024, 1);
    EXPECT_NEAR (sizeValue (resized["editor"], "height"), 638, 1) << "1280 x 797 scaled to 1024 wide";
    EXPECT_TRUE (static_cast<bool> (resized["painted"])) << "the resized window never settled into a painted picture";
}

TEST_F (HostEditorTest, ScreenshotsShowThePaintedEditorAtItsSize)
{
    struct Shot
    {
        const char* name;
        const juce::Image& image;
        int width, height;
    };

    for (const auto& shot : { Shot { "opened", session->opened, 1280, 797 },
                              Shot { "resized", session->resized, 1024, 638 } })
    {
        SCOPED_TRACE (shot.name);
        ASSERT_TRUE (shot.image.isValid()) << "no screenshot in " << snapshotFolder().getFullPathName();
        EXPECT_NEAR (shot.image.getWidth(), shot.width, 1);
        EXPECT_NEAR (shot.image.getHeight(), shot.height, 1);

        const ColourCensus whole (shot.image, shot.image.getBounds(), editorBackground);
        EXPECT_GT (whole.distinct, 500) << "a flat or barely drawn window";
        EXPECT_TRUE (nearColour (whole.commonestColour, editorBackground, 6))
            << "the commonest colour is " << whole.commonestColour.toDisplayString (false);
        EXPECT_GT (whole.shareNearReference(), 0.4) << "the ivory background does not dominate";

        // The header runs along the top: the product name in dark ink on the light canvas.
        const auto headerArea = juce::Rectangle<int> (0, 0, shot.image.getWidth() / 4, shot.image.getHeight() / 10);
        const ColourCensus header (shot.image, headerArea, editorBackground);
        EXPECT_GT (header.shareDark(), 0.01) << "nothing drawn in the header";
        EXPECT_GT (header.distinct, 100) << "the header is flat";
    }
}

TEST_F (HostEditorTest, ClosingTheEditorAndUnloadingLeavesNoFault)
{
    EXPECT_TRUE (static_cast<bool> (report()["closed"]));
    EXPECT_TRUE (static_cast<bool> (report()["unloaded"]));

    for (const auto* fault : { "AddressSanitizer", "LeakSanitizer", "runtime error:", "X Error", "BadAtom", "JUCE Assertion" })
        EXPECT_FALSE (session->run.output.contains (fault)) << session->run.output;
}

} // namespace velmor::host::test
