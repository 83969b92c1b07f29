#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace velmor::ui
{
/** Shows the factory presets as a pop-up menu under the anchor, with the current one ticked, and
    returns at once. When the menu closes with a choice, onChosen gets its zero-based index; a
    dismissal calls nothing. onChosen runs later, so it must not hold anything that may be gone
    by then without checking it. */
template <typename OnChosen>
void showFactoryPresetMenu (juce::Component& anchor, const juce::StringArray& names, int tickedIndex, OnChosen&& onChosen)
{
    juce::PopupMenu menu;

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, i == tickedIndex);

    const auto options = juce::PopupMenu::Options().withTargetComponent (&anchor).withMinimumWidth (anchor.getWidth());

    menu.showMenuAsync (options, [chosen = std::forward<OnChosen> (onChosen)] (int result) mutable {
        if (result > 0)
            chosen (result - 1);
    });
}
} // namespace velmor::ui
