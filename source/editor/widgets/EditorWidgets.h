#pragma once

// Every widget class of the editor, for the files that build or draw the whole window.
#include "editor/VelmorLookAndFeel.h"
#include "editor/widgets/ABSelector.h"
#include "editor/widgets/AdvancedPanel.h"
#include "editor/widgets/LevelMeter.h"
#include "editor/widgets/PresetSelector.h"
#include "editor/widgets/RotarySlider.h"
#include "editor/widgets/SegmentedControl.h"
#include "editor/widgets/SwitchButtons.h"
#include "editor/widgets/TimeReadout.h"
