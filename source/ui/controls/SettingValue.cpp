/*
 * Rounds and clamps each write, then tells the host once per edit that changed the stored value,
 * or at once for a write made outside any edit.
 */
#include "ui/controls/SettingValue.h"

#include <cmath>

namespace tandrel::ui
{

SettingValue::SettingValue (Access accessToUse)
    : access (std::move (accessToUse))
{
}

SettingValue::~SettingValue()
{
    endEdit();
}

float SettingValue::get() const
{
    return clamp (access.read());
}

juce::String SettingValue::getText() const
{
    return access.toText (get());
}

bool SettingValue::set (float newValue)
{
    auto value = clamp (newValue);

    // With a resolution of 0.5, a value of 1.3 becomes 1.5; the second clamp catches a step
    // rounded past the end of the range.
    if (access.resolution > 0.0f)
        value = clamp (std::round (value / access.resolution) * access.resolution);

    const auto changed = access.write (value);
    changedDuringEdit = changedDuringEdit || changed;

    // A write outside any edit is an edit of its own.
    if (! editing && std::exchange (changedDuringEdit, false) && access.tellHost != nullptr)
        access.tellHost();

    return changed;
}

void SettingValue::beginEdit()
{
    editing = true;
}

void SettingValue::endEdit()
{
    // Only an open edit is closed, so a later call from the destructor cannot tell the host a
    // second time.
    if (! std::exchange (editing, false))
        return;

    if (std::exchange (changedDuringEdit, false) && access.tellHost != nullptr)
        access.tellHost();
}

} // namespace tandrel::ui
