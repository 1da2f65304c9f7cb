/*
 * Builds the footer: a feedback button, a status label with "V" plus the plugin version and an
 * optional update status, and an update button shown only when a snapshot reports an update.
 * readUpdateSnapshot and openDownloadsPage are replaceable function members given defaults in the
 * constructor. refreshUpdateStatus reads a snapshot and passes it to showUpdateSnapshot. That
 * method sets the button, the label text and the tooltips, and redoes the layout when the button's
 * visibility flips, because computeFooterBounds depends on it.
 */
#include "ui/TandrelStatusFooter.h"

#include "services/ServiceEndpoints.h"
#include "ui/AppStyle.h"
#include "ui/EditorLayout.h"

namespace
{
    namespace Palette = AppStyle::Palette;

    // The on and off text colours are the same, so a toggled button changes only its fill.
    void styleButton (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, Palette::controlBackground);
        button.setColour (juce::TextButton::buttonOnColourId, Palette::selectedFill);
        button.setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
        button.setColour (juce::TextButton::textColourOnId, Palette::textPrimary);
    }
}

TandrelStatusFooter::TandrelStatusFooter()
    : versionText ("V" + tandrel::services::pluginVersion())
{
    // The defaults read the shared UpdateChecker and open the browser. Both are stored as members
    // so they can be swapped.
    readUpdateSnapshot = [] { return tandrel::UpdateChecker::shared().getSnapshot(); };
    openDownloadsPage = [] (const juce::URL& url)
    {
        // The address is configuration (the environment can move it); one that is not a plain
        // https address is not handed to the launcher at all.
        if (isSafeToOpenInBrowser (url.toString (true)))
            url.launchInDefaultBrowser();
    };

    styleButton (feedbackButton);
    styleButton (updateButton);

    statusLabel.setFont (AppStyle::font (10.5f, 0));
    statusLabel.setColour (juce::Label::textColourId, Palette::textMuted);
    statusLabel.setJustificationType (juce::Justification::centredLeft);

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

    addAndMakeVisible (feedbackButton);
    addAndMakeVisible (statusLabel);
    // addChildComponent leaves the update button hidden until a snapshot reports an update.
    addChildComponent (updateButton);
    // The label shows the version text at once, before any snapshot arrives.
    refreshStatusLabel();
}

TandrelStatusFooter::~TandrelStatusFooter() = default;

bool TandrelStatusFooter::isSafeToOpenInBrowser (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") && address.length() > 8
        && address.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!&'()*+,;=%");
}

void TandrelStatusFooter::refreshUpdateStatus()
{
    if (readUpdateSnapshot != nullptr)
        showUpdateSnapshot (readUpdateSnapshot());
}

void TandrelStatusFooter::showUpdateSnapshot (const tandrel::UpdateChecker::Snapshot& snapshot)
{
    const auto wasVisible = updateButton.isVisible();

    updateButton.setVisible (snapshot.updateAvailable);
    updateButton.setTooltip (snapshot.updateNotes);
    // While an update is offered, the status text is cleared and the label shows only the version.
    updateStatusText = snapshot.updateAvailable ? juce::String() : tandrel::getUpdateStatusText (snapshot.status);
    refreshStatusLabel();
    statusLabel.setTooltip (tandrel::getUpdateStatusTooltip (snapshot));

    // A relayout is needed only when visibility changed, since the bounds are computed from it.
    if (wasVisible != updateButton.isVisible())
        resized();
}

void TandrelStatusFooter::refreshStatusLabel()
{
    // With a status, the label reads the version text, then " | ", then the status. Without one,
    // it reads the version text alone.
    const auto text = updateStatusText.isNotEmpty() ? versionText + " | " + updateStatusText : versionText;
    statusLabel.setText (text, juce::dontSendNotification);
}

void TandrelStatusFooter::resized()
{
    const auto bounds = tandrel::ui::computeFooterBounds (getWidth(), getHeight(), updateButton.isVisible());
    feedbackButton.setBounds (bounds.feedbackButton);
    updateButton.setBounds (bounds.updateButton);
    statusLabel.setBounds (bounds.statusLabel);
}
