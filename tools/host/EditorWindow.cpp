#include "EditorWindow.h"

#include "MessageLoop.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace velmor::host
{

namespace
{
    constexpr int appearTimeoutMilliseconds = 10000;
    constexpr int settleTimeoutMilliseconds = 10000;
    constexpr int frameMilliseconds = 100;
    constexpr int sizeSettledMilliseconds = 300;
    constexpr int defaultResizeWidth = 1024;

    // With no window manager to place it, the window goes where it is put: clear of the screen's
    // edge, and with room to grow.
    const juce::Point<int> windowPosition { 40, 40 };

    // The message loop also runs the plug-in's timers and its window's events: the hosted view
    // registers them with the host's run loop.
    using velmor::desktop::runMessageLoopUntil;

    void runMessageLoopFor (int milliseconds)
    {
        runMessageLoopUntil ([] { return false; },
                             milliseconds);
    }

    /** A resizable host window hands each proposed size to the editor's own constrainer, as a
        size for the content area; the title bar and border stay as they are. */
    class EditorConstrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        EditorConstrainer (juce::ResizableWindow& windowToConstrain, juce::AudioProcessorEditor& editorInside) :
            window (windowToConstrain),
            editor (editorInside)
        {
        }

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override
        {
            auto* editorConstrainer = editor.getConstrainer();

            if (editorConstrainer == nullptr)
                return;

            const auto border = window.getContentComponentBorder();
            const auto proposed = border.subtractedFrom (bounds);
            auto content = proposed;
            editorConstrainer->checkBounds (content, border.subtractedFrom (previous), limits,
                                            isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);

            // A hosted VST3 view answers with a size placed in coordinates of its own: only the
            // size counts, and the edges not being dragged stay where they are.
            const auto left = isStretchingLeft ? proposed.getRight() - content.getWidth() : proposed.getX();
            const auto top = isStretchingTop ? proposed.getBottom() - content.getHeight() : proposed.getY();
            bounds = border.addedTo (content.withPosition (left, top));
        }

    private:
        juce::ResizableWindow& window;
        juce::AudioProcessorEditor& editor;
    };

    class EditorWindow final : public juce::DocumentWindow
    {
    public:
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor& editorToShow) :
            DocumentWindow (title, juce::Colours::darkgrey, DocumentWindow::closeButton, false),
            editor (editorToShow),
            constrainer (*this, editorToShow)
        {
            setUsingNativeTitleBar (false);
            setContentNonOwned (&editor, true);
            setConstrainer (&constrainer);
            setResizable (editor.isResizable(), false);
            setTopLeftPosition (windowPosition);
            addToDesktop();
            setVisible (true);
        }

        ~EditorWindow() override
        {
            clearContentComponent();
        }

        // The harness closes the window itself once it has its pictures.
        void closeButtonPressed() override {}

        /** Drags the bottom-right corner until the content area is as near the size as the
            editor allows. */
        void resizeContentTowards (int width, int height)
        {
            const auto border = getContentComponentBorder();
            const auto target = getBounds().withSize (border.getLeftAndRight() + width, border.getTopAndBottom() + height);
            constrainer.setBoundsForComponent (this, target, false, false, true, true);
        }

        unsigned long getNativeWindow() const
        {
            if (auto* peer = getPeer())
                return static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));

            return 0;
        }

        /** Where the editor sits in the native window, in the window's physical pixels. */
        juce::Rectangle<int> getEditorAreaInWindow() const
        {
            const auto scale = getPeer() != nullptr ? getPeer()->getPlatformScaleFactor() : 1.0;
            return (getLocalArea (&editor, editor.getLocalBounds()).toDouble() * scale).toNearestInt();
        }

    private:
        juce::AudioProcessorEditor& editor;
        EditorConstrainer constrainer;
    };

    struct Picture
    {
        juce::Image image;
        bool settled = false; // more than one colour, and unchanged over a frame
    };

    /** Lets the window run for at least the given time, then until two frames in a row are
        identical and hold more than a flat fill: the plug-in has painted and stopped changing. */
    Picture waitForSettledPicture (const EditorWindow& window, const XDisplayConnection& display, int minimumMilliseconds)
    {
        const auto start = juce::Time::getMillisecondCounter();
        const auto elapsed = [start] { return static_cast<int> (juce::Time::getMillisecondCounter() - start); };
        Picture previous;

        for (;;)
        {
            runMessageLoopFor (frameMilliseconds);
            Picture current { display.capture (window.getNativeWindow(), window.getEditorAreaInWindow()) };

            if (elapsed() >= minimumMilliseconds && samePixels (previous.image, current.image) && countColours (current.image) > 1)
            {
                current.settled = true;
                return current;
            }

            if (elapsed() >= minimumMilliseconds + settleTimeoutMilliseconds)
                return current;

            previous = current;
        }
    }

    juce::var sizeOf (int width, int height)
    {
        auto* size = new juce::DynamicObject();
        size->setProperty ("width", width);
        size->setProperty ("height", height);
        return size;
    }

    juce::var sizeOf (const juce::Component& component)
    {
        return sizeOf (component.getWidth(), component.getHeight());
    }

    juce::var sizeOf (const juce::Image& image)
    {
        return image.isValid() ? sizeOf (image.getWidth(), image.getHeight()) : juce::var();
    }

    /** The smallest and largest sizes the editor's constrainer lets through, found by asking it
        about sizes far outside any sensible range. */
    juce::var probeLimits (juce::AudioProcessorEditor& editor)
    {
        auto* editorConstrainer = editor.getConstrainer();

        if (editorConstrainer == nullptr || ! editor.isResizable())
            return {};

        const juce::Rectangle<int> everywhere { 0, 0, 1 << 16, 1 << 16 };
        const auto current = editor.getLocalBounds();

        auto smallest = current.withSize (1, 1);
        editorConstrainer->checkBounds (smallest, current, everywhere, false, false, true, true);

        auto largest = current.withSize (everywhere.getWidth() / 2, everywhere.getHeight() / 2);
        editorConstrainer->checkBounds (largest, current, everywhere, false, false, true, true);

        auto* limits = new juce::DynamicObject();
        limits->setProperty ("minimum", sizeOf (smallest.getWidth(), smallest.getHeight()));
        limits->setProperty ("maximum", sizeOf (largest.getWidth(), largest.getHeight()));
        return limits;
    }

    /** Sizes the window around the editor and waits for the editor's size to stop changing: a
        hosted view may answer a new size with one of its own. */
    void resizeAndWait (EditorWindow& window, const juce::AudioProcessorEditor& editor, EditorSize size)
    {
        window.resizeContentTowards (size.width, size.height);

        auto last = editor.getBounds();
        auto stableSince = juce::Time::getMillisecondCounter();

        runMessageLoopUntil ([&] {
                                 const auto now = juce::Time::getMillisecondCounter();

                                 if (editor.getBounds() != last)
                                 {
                                     last = editor.getBounds();
                                     stableSince = now;
                                 }

                                 return now - stableSince >= sizeSettledMilliseconds; },
                             settleTimeoutMilliseconds);
    }

    juce::var photograph (const EditorWindow& window, const juce::AudioProcessorEditor& editor, const XDisplayConnection& display,
                          int minimumMilliseconds, const juce::File& file)
    {
        const auto picture = waitForSettledPicture (window, display, minimumMilliseconds);

        if (! picture.image.isValid())
            throw HostError ("the editor's window could not be captured from the display");

        auto* stage = new juce::DynamicObject();
        stage->setProperty ("editor", sizeOf (editor));
        stage->setProperty ("window", sizeOf (window));
        stage->setProperty ("painted", picture.settled);
        stage->setProperty ("colours", countColours (picture.image));
        stage->setProperty ("picture", sizeOf (picture.image));

        if (file != juce::File())
        {
            writePng (picture.image, file);
            stage->setProperty ("screenshot", file.getFullPathName());
        }

        return stage;
    }
} // namespace

juce::var showEditor (juce::AudioPluginInstance& instance, const juce::String& title,
                      const HostOptions& options, const XDisplayConnection& display)
{
    if (! instance.hasEditor())
        throw HostError ("the plug-in has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        throw HostError ("the plug-in did not create its editor");

    auto report = juce::DynamicObject::Ptr (new juce::DynamicObject());
    report->setProperty ("plugin", title);
    report->setProperty ("resizable", editor->isResizable());

    auto window = std::make_unique<EditorWindow> (title, *editor);

    if (! runMessageLoopUntil ([&] { return display.isViewable (window->getNativeWindow()); },
                               appearTimeoutMilliseconds))
        throw HostError ("the editor's window never appeared on the display");

    if (options.editorSize.has_value())
        resizeAndWait (*window, *editor, *options.editorSize);

    report->setProperty ("limits", probeLimits (*editor));

    const auto shownMilliseconds = static_cast<int> (std::lround (options.signal.seconds.value_or (1.0) * 1000.0));
    report->setProperty ("opened", photograph (*window, *editor, display, shownMilliseconds, options.screenshot));

    const auto resizeTo = options.editorResize.value_or (EditorSize {
        defaultResizeWidth,
        static_cast<int> (std::lround (defaultResizeWidth * static_cast<double> (editor->getHeight()) / std::max (1, editor->getWidth()))) });

    resizeAndWait (*window, *editor, resizeTo);

    auto resized = photograph (*window, *editor, display, frameMilliseconds, options.resizedScreenshot);
    resized.getDynamicObject()->setProperty ("requested", sizeOf (resizeTo.width, resizeTo.height));
    report->setProperty ("resized", resized);

    // The window lets go of the editor before the editor goes, and the editor goes before the
    // instance does; whatever the view posted while closing is delivered before the unload.
    window.reset();
    editor.reset();
    runMessageLoopFor (frameMilliseconds);

    report->setProperty ("closed", instance.getActiveEditor() == nullptr);
    return report.get();
}

} // namespace velmor::host
