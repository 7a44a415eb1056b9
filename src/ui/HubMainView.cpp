/*
 * Shows the signed-in account in a fixed 520 x 300 panel centred in the view, with a sign-out
 * button at the panel's lower left. start and endSession hold the shown e-mail, the token and
 * whether a session is active, and each moves the shared auth state version on. The button only
 * forwards to onSignOutRequested, so the owner decides whether to call endSession.
 */
#include "ui/HubMainView.h"

#include "account/SessionStore.h"
#include "ui/HubAssetCache.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr const char* eyebrowText = "// SIGNED IN";
constexpr const char* headingText = "WELCOME BACK";
constexpr const char* accountLabel = "ACCOUNT";
constexpr const char* noteText = "Your products, downloads and updates will appear here.";
constexpr int panelWidth = 520;
constexpr int panelHeight = 300;
} // namespace

HubMainView::HubMainView()
{
    setOpaque (true);
    addAndMakeVisible (signOutButton);
    signOutButton.onClick = [this]
    {
        if (onSignOutRequested != nullptr)
            onSignOutRequested();
    };
}

void HubMainView::start (const juce::String& emailToShow, const juce::String& tokenToUse)
{
    email = emailToShow;
    token = tokenToUse;
    active = true;
    // This advances on every call, including a repeated start for the same account.
    hub::AuthStateVersion::advance ("sign in");
    repaint();
}

void HubMainView::endSession()
{
    // The early return means a second sign-out, or one before any start, leaves the auth state
    // version untouched.
    if (! active)
        return;

    active = false;
    // Only the token is cleared; the e-mail is kept and is still painted.
    token.clear();
    hub::AuthStateVersion::advance ("sign out");
    repaint();
}

juce::Rectangle<int> HubMainView::panelBounds() const
{
    // The panel has a fixed size and is centred; if the view is smaller than 520 x 300, the panel
    // overhangs the view's edges.
    return getLocalBounds().withSizeKeepingCentre (panelWidth, panelHeight);
}

void HubMainView::resized()
{
    const auto panel = panelBounds().reduced (40);
    // The 160 x 32 button sits on the bottom edge of the panel's 40 px inset, so it lines up with
    // the text column drawn in paint.
    signOutButton.setBounds (panel.getX(), panel.getBottom() - 32, 160, 32);
}

void HubMainView::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    auto& fonts = *OmbrixFontCache::getInstance();
    g.fillAll (palette.background);

    const auto panel = panelBounds();
    g.setColour (palette.raised);
    g.drawRect (panel, 1);

    // Rows sit at fixed offsets from the top of the 40 px inset column: eyebrow at 0, heading at
    // 24, rule at 70, label at 88, e-mail at 106 and note at 140.
    auto column = panel.reduced (40);
    const auto top = column.getY();

    g.setFont (fonts.monoWithSpacing (10.0f, 0.8f));
    g.setColour (palette.accent);
    g.drawText (eyebrowText, column.getX(), top, column.getWidth(), 13, juce::Justification::centredLeft);

    g.setFont (OmbrixFontCache::displayFont (26.0f));
    g.setColour (juce::Colours::white);
    g.drawText (headingText, column.getX(), top + 24, column.getWidth(), 34,
                juce::Justification::centredLeft);

    g.setColour (palette.textDim);
    g.fillRect (column.getX(), top + 70, 34, 1);

    g.setFont (fonts.monoWithSpacing (10.0f, 0.8f));
    g.drawText (accountLabel, column.getX(), top + 88, column.getWidth(), 13,
                juce::Justification::centredLeft);
    g.setFont (fonts.font (0, 15.0f));
    g.setColour (palette.text);
    // The final true lets a long e-mail end in an ellipsis instead of running past the column.
    g.drawText (email, column.getX(), top + 106, column.getWidth(), 20, juce::Justification::centredLeft,
                true);

    g.setFont (fonts.font (0, 11.0f));
    g.setColour (palette.textMuted);
    g.drawText (noteText, column.getX(), top + 140, column.getWidth(), 15, juce::Justification::centredLeft,
                true);
}
