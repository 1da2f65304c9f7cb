#pragma once

#include "services/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The strip along the editor's bottom edge: the plug-in version and update status on the left,
    an "Update" button while a newer release is known, and the "Feedback?" button on the right.
*/
class StatusFooter : public juce::Component
{
public:
    StatusFooter();
    ~StatusFooter() override;

    /** Called by the "Feedback?" button; set by the editor. */
    std::function<void()> onFeedbackRequested;

    /** Where the footer reads the update check's published state; the shared checker's unless replaced. */
    std::function<tandrel::UpdateChecker::Snapshot()> readUpdateSnapshot;

    /** Called with the window size the user chose in the footer, in percent. */
    std::function<void (int)> onScaleChosen;

    /** Shows a window size (in percent) as the size menu's choice, without reporting it. */
    void showScalePercent (int percent);

    /** Opens the downloads page; the default browser unless replaced. */
    std::function<void (const juce::URL&)> openDownloadsPage;

    /** True for an https address that the platform's browser launcher can be handed safely: on
        Linux it goes through a shell inside double quotes, where $, `, " and \ would still act. */
    static bool isSafeToOpenInBrowser (const juce::String& address);

    /** Reads the update state and shows it: the button, its notes, the status text and its tooltip. */
    void refreshUpdateStatus();

    /** Shows one published update state. */
    void showUpdateSnapshot (const tandrel::UpdateChecker::Snapshot&);

    /** The label: the version, then " | " and the update status when there is one. */
    void refreshStatusLabel();

    void resized() override;

    //==============================================================================
    juce::TextButton& getFeedbackButton() noexcept   { return feedbackButton; }
    juce::TextButton& getUpdateButton() noexcept     { return updateButton; }
    juce::Label& getStatusLabel() noexcept           { return statusLabel; }
    juce::ComboBox& getScaleSelector() noexcept      { return scaleSelector; }
    const juce::String& getUpdateStatusText() const noexcept { return updateStatusText; }

private:
    juce::TextButton feedbackButton { "Feedback?" };
    juce::Label statusLabel;
    juce::TextButton updateButton { "Update" };
    juce::ComboBox scaleSelector;
    juce::String versionText;
    juce::String updateStatusText { "Not checked" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusFooter)
};

} // namespace tandrel::ui
