#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace tandrel::lv2
{

/**
    The plug-in binary JUCE builds, which the entry binary stands in front of: loaded once
    from the entry's own bundle folder and kept for the life of the process.
*/
struct WrappedBinary
{
    /** The plug-in and its editor as JUCE's binary describes them; null when it did not load. */
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* editor = nullptr;

    static const WrappedBinary& get();
};

} // namespace tandrel::lv2
