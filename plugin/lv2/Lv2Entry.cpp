// The LV2 module's two entry points.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "Lv2Instance.h"
#include "Lv2Ui.h"

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts ask for index 0, 1 and so on until they get null, so index 1 ends the list here.
    return index == 0 ? &Lv2Instance::descriptor() : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &Lv2Ui::descriptor() : nullptr;
}
}
