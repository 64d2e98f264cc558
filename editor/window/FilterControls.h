#pragma once

#include <memory>

#include "ChoiceButtons.h"
#include "LabelledKnob.h"

// The controls of one sweep filter: its slope buttons (created by the editor
// once the parameter is known), its cutoff knob and its resonance knob. Shown
// only while the filter's lane is being edited.
struct FilterControls
{
    std::unique_ptr<ChoiceButtons> slope;
    LabelledKnob cutoff;
    LabelledKnob resonance;
};
