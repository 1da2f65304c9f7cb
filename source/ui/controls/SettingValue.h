#pragma once

#include "ui/controls/ControlledValue.h"

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    A plain setting of the saved state (a pitch, the swing, the pocket) as a control's value.
    The host has no parameter to record, so it is told once, when an edit that changed something
    closes, that the saved state changed; an edit still open when the value goes away is closed
    the same way, so that an edit whose release never came is not lost to the host.
*/
class SettingValue : public ControlledValue
{
public:
    struct Access
    {
        /** Reads the setting as stored. */
        std::function<float()> read;
        /** Stores an already clamped value; true when the stored value changed. */
        std::function<bool (float)> write;
        /** A value as people read it. */
        std::function<juce::String (float)> toText;
        /** Tells the host that the saved state changed. */
        std::function<void()> tellHost;
        juce::Range<float> range;
        float defaultValue = 0.0f;
        /** Values are stored in whole steps of this size (0: any value). */
        float resolution = 0.0f;
    };

    explicit SettingValue (Access);
    ~SettingValue() override;

    float get() const override;
    juce::Range<float> getRange() const override { return access.range; }
    float getDefault() const override { return access.defaultValue; }
    juce::String getText() const override;
    bool set (float newValue) override;
    void beginEdit() override;
    void endEdit() override;
    bool isEditing() const override { return editing; }

private:
    Access access;
    bool editing = false;
    bool changedDuringEdit = false;

    JUCE_DECLARE_NON_COPYABLE (SettingValue)
};

} // namespace tandrel::ui
