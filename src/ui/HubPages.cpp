/*
 * Builds the shared frame of the signed-in pages. PageBase lays out an eyebrow, a large title, a
 * subtitle, a rule, an optional notice and an outlined body box. It adds chips for the pages
 * grouped with the current one, and an optional REFRESH button. It listens to the hub model, so
 * each model change relabels and enables or disables REFRESH and repaints. Subclasses supply the
 * texts through the virtual getters; UpcomingPage always shows REFRESH and gives each page a
 * placeholder subtitle.
 */
#include "ui/HubPages.h"

#include "ui/DisplayWords.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr int margin = 48;
const juce::Colour accent{0xff81e3ff};
const juce::Colour green{0xff3ddc84};

// Pages come in pairs that share a chip row, and a page in no pair gets no chips. For example,
// Updates yields Downloads then Updates, which is also the left-to-right order resized uses.
std::vector<hub::Page> siblingsOf (hub::Page page)
{
    using hub::Page;

    if (page == Page::Downloads || page == Page::Updates)
        return {Page::Downloads, Page::Updates};

    if (page == Page::Settings || page == Page::Support)
        return {Page::Settings, Page::Support};

    return {};
}
} // namespace

PageBase::PageBase (hub::HubModel& modelToUse, hub::Page pageToShow, bool withRefresh)
    : model (modelToUse)
    , page (pageToShow)
{
    for (auto sibling : siblingsOf (page))
    {
        auto chip = std::make_unique<ChipButton> (hub::pageWord (sibling));
        // The current page's own chip is shown selected, and clicking it does nothing.
        chip->setSelected (sibling == page);
        chip->onClick = [this, sibling]
        {
            if (sibling != page)
                navigate (sibling);
        };
        addAndMakeVisible (*chip);
        chips.emplace_back (sibling, std::move (chip));
    }

    if (withRefresh)
    {
        refreshButton = std::make_unique<CanonButton> ("REFRESH", CanonButton::Kind::primary);
        // The click only asks the model to refresh. The label and enabled state change when the
        // model reports back through hubModelChanged.
        refreshButton->onClick = [this] { model.refresh(); };
        addAndMakeVisible (*refreshButton);
        // This is called once here so the button starts with the right label if the model is
        // already refreshing.
        updateRefreshButton();
    }

    // Registration comes last, so no model callback reaches a half-built page. The destructor
    // removes it, so the model must outlive the page.
    model.addListener (this);
}

PageBase::~PageBase()
{
    model.removeListener (this);
}

juce::String PageBase::emptyText() const
{
    // This is the base placeholder for the body: LOADING... while the model refreshes, NOTHING
    // HERE otherwise.
    return model.isRefreshing() ? "LOADING..." : "NOTHING HERE";
}

ChipButton* PageBase::findChip (hub::Page target)
{
    // A linear search that returns null when this page has no chip for the target, which is the
    // case on every page outside the two pairs.
    for (auto& [chipPage, chip] : chips)
        if (chipPage == target)
            return chip.get();

    return nullptr;
}

void PageBase::hubModelChanged()
{
    updateRefreshButton();
    repaint();
}

void PageBase::updateRefreshButton()
{
    if (refreshButton == nullptr)
        return;

    const auto loading = model.isRefreshing();
    refreshButton->setButtonText (loading ? "REFRESHING..." : "REFRESH");
    refreshButton->setEnabled (! loading);
    // Relays out so the button's width and right-aligned position are recomputed for the new
    // label.
    resized();
}

void PageBase::resized()
{
    auto x = margin;

    for (auto& [chipPage, chip] : chips)
    {
        // Chips run rightward from the margin with 8 px gaps, at y 214.
        chip->setBounds (x, 214, chip->preferredWidth(), 28);
        x += chip->getWidth() + 8;
    }

    if (refreshButton != nullptr)
    {
        const auto width = refreshButton->preferredWidth();
        // REFRESH is right-aligned to the margin and shares the chips' centre line: chips at 214 +
        // 28 / 2 = 228, the button at 210 + 36 / 2 = 228.
        refreshButton->setBounds (getWidth() - margin - width, 210, width, 36);
    }
}

void PageBase::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    auto& fonts = *OmbrixFontCache::getInstance();
    const auto width = getWidth() - 2 * margin;

    g.setFont (fonts.monoWithSpacing (10.0f, 2.0f));
    g.setColour (accent);
    g.drawText ("// " + eyebrow(), margin, 48, width, 13, juce::Justification::centredLeft, false);

    const auto heading = title();
    const auto size = DisplayWords::fitSize (heading, 72.0f, (float) width, false);
    g.setColour (juce::Colours::white);
    DisplayWords::draw (g, heading, {(float) margin, 78.0f, (float) width, 80.0f}, size);

    g.setFont (fonts.font (0, 14.0f));
    g.setColour (palette.textDim);
    g.drawText (subtitle(), margin, 160, width, 20, juce::Justification::centredLeft, true);

    g.setColour (palette.outline);
    g.fillRect (margin, 196, width, 1);

    const auto line = notice();

    // An empty notice draws nothing, leaving the gap above the body box blank.
    if (line.isNotEmpty())
    {
        g.setFont (fonts.monoWithSpacing (10.0f, 1.2f));
        g.setColour (green);
        g.drawText (line.toUpperCase(), margin, 256, width, 13, juce::Justification::centredLeft, true);
    }

    auto body = getLocalBounds().withTrimmedTop (280).reduced (margin, 0);
    g.setColour (palette.outline);
    // The box starts 280 px down and is at most 220 px tall, leaving at least a margin below it.
    // For example, a 600 px page gives min(600 - 280 - 48, 220) = 220, and a 500 px page gives
    // 172.
    g.drawRect (body.removeFromTop (juce::jmin (body.getHeight() - margin, 220)), 1);
    g.setFont (fonts.monoWithSpacing (11.0f, 1.54f));
    g.setColour (palette.textDim);
    // This rectangle is computed the same way as the box's, so the empty text sits in the box's
    // middle.
    g.drawText (emptyText(),
                getLocalBounds().withTrimmedTop (280).reduced (margin, 0).withHeight (
                    juce::jmin (getHeight() - 280 - margin, 220)),
                juce::Justification::centred, false);
}

//==============================================================================
UpcomingPage::UpcomingPage (hub::HubModel& modelToUse, hub::Page pageToShow)
    : PageBase (modelToUse, pageToShow, true)
{
}

juce::String UpcomingPage::subtitle() const
{
    // MyProducts and AllProducts have no subtitle here and fall through to an empty string.
    switch (getPage())
    {
        case hub::Page::Downloads:
            return "Your downloads and installs will be managed here.";
        case hub::Page::Updates:
            return "Updates for your installed plugins will be listed here.";
        case hub::Page::Settings:
            // Settings shows the signed-in e-mail when the model has one, and the placeholder
            // sentence otherwise.
            return model.getEmail().isEmpty()
                       ? juce::String ("Folders, account and hub preferences will live here.")
                       : "Signed in as " + model.getEmail();
        case hub::Page::Support:
            return "Help, diagnostics and contact will live here.";
        case hub::Page::Samples:
            return "Your sample packs will be browsable here.";
        case hub::Page::MyProducts:
        case hub::Page::AllProducts:
            break;
    }

    return {};
}
