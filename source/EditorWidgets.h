#pragma once

// Every widget class of the editor, for the files that build or draw the whole window.
#include "ABSelector.h"
#include "AdvancedPanel.h"
#include "LevelMeter.h"
#include "PresetSelector.h"
#include "RotarySlider.h"
#include "SegmentedControl.h"
#include "SwitchButtons.h"
#include "TimeReadout.h"
#include "VelmorLookAndFeel.h"
