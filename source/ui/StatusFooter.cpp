/*
 * Builds the editor's bottom strip and keeps it in step with the update check. The constructor
 * installs replaceable defaults for reading the update state and opening the downloads page,
 * styles the children, and fills the size menu. The owner calls refreshUpdateStatus or
 * showUpdateSnapshot to push a new update state into the button, label text and tooltip, and
 * showScalePercent to mirror a size chosen elsewhere. User actions leave only through the
 * onFeedbackRequested and onScaleChosen callbacks, each checked for null when it fires.
 */
#include "ui/StatusFooter.h"

#include "services/ServiceEndpoints.h"
#include "ui/style/AppStyle.h"
#include "ui/controls/ClickOnlyButton.h"
#include "ui/EditorLayout.h"
#include "ui/style/EditorScale.h"

namespace
{
    namespace Palette = AppStyle::Palette;
}

namespace tandrel::ui
{

StatusFooter::StatusFooter()
    : versionText ("V" + tandrel::services::pluginVersion())
{
    // The default reads the shared checker on every refresh; assigning another function redirects
    // refreshUpdateStatus without touching the rest of the footer.
    readUpdateSnapshot = [] { return tandrel::UpdateChecker::shared().getSnapshot(); };
    openDownloadsPage = [] (const juce::URL& url)
    {
        // The address is configuration (the environment can move it); one that is not a plain
        // https address is not handed to the launcher at all.
        if (isSafeToOpenInBrowser (url.toString (true)))
            url.launchInDefaultBrowser();
    };

    tandrel::ui::styleClickOnlyButton (feedbackButton);
    tandrel::ui::styleClickOnlyButton (updateButton);

    statusLabel.setFont (AppStyle::font (AppStyle::smallTextHeight, 0));
    statusLabel.setColour (juce::Label::textColourId, Palette::textMuted);
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    // The editor may assign onFeedbackRequested after construction, so the lambda reads the member
    // at click time instead of capturing its value.
    feedbackButton.onClick = [this]
    {
        if (onFeedbackRequested != nullptr)
            onFeedbackRequested();
    };

    updateButton.onClick = [this]
    {
        if (openDownloadsPage != nullptr)
            openDownloadsPage (juce::URL (tandrel::services::downloadsPageUrl()));
    };

    // Each percent serves as both the item's text and its id, so a selected id can be reported
    // directly as the chosen percent.
    for (const auto percent : tandrel::ui::editorScalePercents)
        scaleSelector.addItem (juce::String (percent) + " %", percent);

    scaleSelector.setTitle ("Window size");
    scaleSelector.setTooltip ("Window size, remembered for all your projects.");
    scaleSelector.setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
    scaleSelector.setColour (juce::ComboBox::outlineColourId, Palette::borderSubtle);
    scaleSelector.setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    scaleSelector.setColour (juce::ComboBox::arrowColourId, Palette::textSecondary);
    // Clicked, never typed into: keys stay with the host.
    scaleSelector.setWantsKeyboardFocus (false);
    scaleSelector.setMouseClickGrabsKeyboardFocus (false);
    // Set silently so building the footer never reports a size choice.
    scaleSelector.setSelectedId (tandrel::ui::defaultEditorScalePercent, juce::dontSendNotification);
    scaleSelector.onChange = [this]
    {
        // An id of 0 means the menu has no selection, which is not a size and is not reported.
        if (onScaleChosen != nullptr && scaleSelector.getSelectedId() != 0)
            onScaleChosen (scaleSelector.getSelectedId());
    };

    addAndMakeVisible (feedbackButton);
    addAndMakeVisible (scaleSelector);
    addAndMakeVisible (statusLabel);
    // Added hidden: it appears only once a snapshot reports an update.
    addChildComponent (updateButton);
    // Until a snapshot arrives, the label pairs the version with the initial "Not checked" status
    // text.
    refreshStatusLabel();
}

StatusFooter::~StatusFooter() = default;

bool StatusFooter::isSafeToOpenInBrowser (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") && address.length() > 8
        && address.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!&'()*+,;=%");
}

void StatusFooter::refreshUpdateStatus()
{
    if (readUpdateSnapshot != nullptr)
        showUpdateSnapshot (readUpdateSnapshot());
}

void StatusFooter::showUpdateSnapshot (const tandrel::UpdateChecker::Snapshot& snapshot)
{
    const auto wasVisible = updateButton.isVisible();

    updateButton.setVisible (snapshot.updateAvailable);
    updateButton.setTooltip (snapshot.updateNotes);
    // With an update known, the status text is cleared, so the label shows only the version and
    // the button carries the news.
    updateStatusText = snapshot.updateAvailable ? juce::String() : tandrel::getUpdateStatusText (snapshot.status);
    refreshStatusLabel();
    statusLabel.setTooltip (tandrel::getUpdateStatusTooltip (snapshot));

    // computeFooterBounds lays out differently with the button shown, so the layout is redone only
    // when its visibility actually flips.
    if (wasVisible != updateButton.isVisible())
        resized();
}

void StatusFooter::refreshStatusLabel()
{
    // An empty status gives the version alone; otherwise the label reads the version, " | " and
    // then the status.
    const auto text = updateStatusText.isNotEmpty() ? versionText + " | " + updateStatusText : versionText;
    statusLabel.setText (text, juce::dontSendNotification);
}

void StatusFooter::resized()
{
    const auto bounds = tandrel::ui::computeFooterBounds (getWidth(), getHeight(), updateButton.isVisible());
    feedbackButton.setBounds (bounds.feedbackButton);
    updateButton.setBounds (bounds.updateButton);
    scaleSelector.setBounds (bounds.scaleSelector);
    statusLabel.setBounds (bounds.statusLabel);
}

void StatusFooter::showScalePercent (int percent)
{
    // Snapping to the nearest menu percent keeps a value that falls between items shown as a
    // selection instead of leaving the menu empty.
    scaleSelector.setSelectedId (tandrel::ui::nearestEditorScalePercent ((double) percent), juce::dontSendNotification);
}

} // namespace tandrel::ui
