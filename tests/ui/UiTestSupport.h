#pragma once

#include "engine/plugin/ClickTrackProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace tandrel::uitest
{

inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftAlt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys leftShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

/** A mouse event on a component as the framework would deliver it, pressed at pressPosition. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = left, juce::Point<float> pressPosition = { -1.0f, -1.0f },
                                 int clicks = 1)
{
    if (pressPosition.x < 0.0f)
        pressPosition = position;

    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, pressPosition, now,
                             clicks, position != pressPosition);
}

/** A press, drags through the points, and a release. */
inline void pressDragRelease (juce::Component& component, std::initializer_list<juce::Point<float>> points,
                              juce::ModifierKeys mods = left)
{
    const auto press = *points.begin();
    component.mouseDown (mouseAt (component, press, mods));

    for (auto it = points.begin() + 1; it != points.end(); ++it)
        component.mouseDrag (mouseAt (component, *it, mods, press));

    component.mouseUp (mouseAt (component, *(points.end() - 1), mods, press));
}

/** The framework's double-click: press, release, press, double-click, release. */
inline void doubleClick (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = left)
{
    component.mouseDown (mouseAt (component, position, mods));
    component.mouseUp (mouseAt (component, position, mods));
    component.mouseDown (mouseAt (component, position, mods, position, 2));
    component.mouseDoubleClick (mouseAt (component, position, mods, position, 2));
    component.mouseUp (mouseAt (component, position, mods, position, 2));
}

/** Counts what the host would see of each parameter: value changes and gestures. */
class HostView : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostView() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    /** Forgets everything seen so far (for example the writes that set a test up). */
    void reset()
    {
        writeCounts.clear();
        beginCounts.clear();
        endCounts.clear();
        depths.clear();
        strayWrites = 0;
        nested = 0;
    }

    int writes (const juce::AudioProcessorParameter* p) const { return lookUp (writeCounts, p); }
    int begins (const juce::AudioProcessorParameter* p) const { return lookUp (beginCounts, p); }
    int ends (const juce::AudioProcessorParameter* p) const { return lookUp (endCounts, p); }

    int totalWrites() const { return sum (writeCounts); }
    int totalBegins() const { return sum (beginCounts); }
    int totalEnds() const { return sum (endCounts); }

    /** Writes that arrived while no gesture of that parameter was open. */
    int writesOutsideGestures() const { return strayWrites; }
    /** Gestures begun while one of the same parameter was still open. */
    int nestedGestures() const { return nested; }
    /** Gestures still open now. */
    int openGestures() const
    {
        int open = 0;
        for (const auto& [index, depth] : depths)
            open += depth;
        return open;
    }

private:
    void parameterValueChanged (int index, float) override
    {
        ++writeCounts[index];
        if (depths[index] == 0)
            ++strayWrites;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (starting)
        {
            ++beginCounts[index];
            if (depths[index]++ > 0)
                ++nested;
        }
        else
        {
            ++endCounts[index];
            --depths[index];
        }
    }

    static int lookUp (const std::map<int, int>& counts, const juce::AudioProcessorParameter* p)
    {
        const auto found = counts.find (p->getParameterIndex());
        return found == counts.end() ? 0 : found->second;
    }

    static int sum (const std::map<int, int>& counts)
    {
        int total = 0;
        for (const auto& [index, count] : counts)
            total += count;
        return total;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> writeCounts, beginCounts, endCounts, depths;
    int strayWrites = 0;
    int nested = 0;
};

/** Where rendered pictures go: $TANDREL_SNAPSHOT_DIRECTORY, else a folder under the working directory. */
inline juce::File snapshotDirectory()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TANDREL_SNAPSHOT_DIRECTORY", {});
    const auto directory = fromEnvironment.isNotEmpty()
        ? juce::File (fromEnvironment)
        : juce::File::getCurrentWorkingDirectory().getChildFile ("ui-snapshots");
    directory.createDirectory();
    return directory;
}

/** Writes an image of the component drawn at a scale onto the editor background as PNG. */
inline juce::Image writeSnapshotAtScale (juce::Component& component, const juce::String& fileName, float scale)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);

    juce::Image onBackground (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (onBackground);
        g.fillAll (juce::Colour (0xFFF1E8C3));
        g.drawImageAt (image, 0, 0);
    }

    const auto file = snapshotDirectory().getChildFile (fileName + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (onBackground, stream);
    return image;
}

/** Renders the component at twice its size, and as an ordinary 1x screen shows it ("-1x"),
    on the editor background; returns the 2x picture. */
inline juce::Image writeSnapshot (juce::Component& component, const juce::String& name)
{
    writeSnapshotAtScale (component, name + "-1x", 1.0f);
    return writeSnapshotAtScale (component, name, 2.0f);
}

/** The component as it draws itself, one image pixel per component pixel, for pixel checks. */
inline juce::Image renderAtOneToOne (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** True when two colours agree within a tolerance per channel (antialiasing and blending move them a little). */
inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Counts what a host hears about state outside the parameters. */
struct SavedStateListener : juce::AudioProcessorListener
{
    explicit SavedStateListener (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~SavedStateListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++notifications;
    }

    juce::AudioProcessor& processor;
    int notifications = 0;
};

} // namespace tandrel::uitest
