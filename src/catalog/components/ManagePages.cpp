/*
 * Implements the Downloads and Updates pages and the rows they are made of. A row keeps a product
 * id and a page pass, recomputes its RowView from the hub row rules in refresh, and sets its
 * buttons' text, visibility and enabled state from that view; painting looks the entry up again
 * and draws into column ranges computed from the row width. Button presses map the view's
 * operation to one model call through perform, while update rows only ever install. Each page
 * fills itself in build: Downloads sorts entries into plugin, pack and content sections, and
 * Updates lists plugins with updates, adds an UPDATE ALL button when the rules allow, or shows a
 * single SystemCurrentBlock when nothing is pending.
 */
#include "catalog/components/ManagePages.h"

#include "catalog/PageFacts.h"
#include "core/HubHelpers.h"
#include "core/TextMarks.h"
#include "platform/DisplayPaths.h"
#include "platform/Platform.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixLookAndFeel.h"

using namespace PageDrawing;

namespace
{
// Shared by the downloads table header and every download row, so their columns line up.
constexpr int downloadsGap = 12;
// Buttons are centred vertically in each row and in the system block.
constexpr int buttonHeight = 32;

juce::String arrow()
{
    // The separator drawn between the installed and the latest version in update rows.
    return juce::String::fromUTF8 (" \xe2\x86\x92 ");
}

juce::Colour productColour (const hub::ProductEntry& entry)
{
    // Products with no usable accent fall back to white.
    return OmbrixColours::productColour (entry.product.accent, entry.product.id, juce::Colours::white);
}

/** What a row's button does to the model. */
void perform (hub::HubModel& model, hub::RowOp op, const juce::String& id)
{
    using hub::RowOp;

    // RowOp::none is a deliberate no-op for views whose button has nothing to do.
    switch (op)
    {
        case RowOp::install:
            model.install (id);
            break;
        case RowOp::downloadFile:
            model.startInstallerDownload (id);
            break;
        case RowOp::revealFile:
            model.showInstaller (id);
            break;
        case RowOp::downloadContent:
            model.startContentDownloads (id);
            break;
        case RowOp::reloadCatalog:
            model.refresh();
            break;
        case RowOp::openContentFolder:
        {
            const auto folder = hub::contentFolderOf (id);
            // The folder is created first so the launcher always has something to open; without a
            // launcher it is still created and nothing opens.
            folder.createDirectory();

            if (auto launcher = hub::platform::services().launcher)
                launcher->openFolder (folder);
            break;
        }
        case RowOp::pause:
            model.pause();
            break;
        case RowOp::removeFromQueue:
            model.removeFromQueue (id);
            break;
        case RowOp::none:
            break;
    }
}

/** The name column: the name on the first line, a quieter line under it. */
void paintNameColumn (juce::Graphics& g, juce::Range<int> column, const juce::String& name,
                      juce::Colour colour, const juce::String& second, int secondWidth)
{
    // The name sits on y 12..30 and the second line on y 33..47; secondWidth lets a caller run the
    // second line past the name column.
    drawLine (g, name, mono (13.0f, 0.26f), colour, {column.getStart(), 12, column.getLength(), 18});
    drawLine (g, second, mono (10.0f, 0.8f), OmbrixLookAndFeel::currentPalette().textDim,
              {column.getStart(), 33, secondWidth, 14});
}

void paintStatusWord (juce::Graphics& g, juce::Range<int> column, const hub::RowView& view)
{
    const auto colour = colourOf (view.statusColour);
    auto x = column.getStart();

    // A lit status carries a small mark of its colour before the word.
    if (view.lit)
    {
        g.setColour (colour);
        g.fillRect (x, 27, 5, 5);
        x += 13;
    }

    drawLine (g, view.status, mono (11.0f, 1.2f), colour, {x, 21, column.getEnd() - x, 16});
}

void paintProgress (juce::Graphics& g, int width, int height, double progress)
{
    // A negative progress means nothing to draw.
    if (progress < 0.0)
        return;

    g.setColour (OmbrixLookAndFeel::currentPalette().accent);
    // A 2 px bar along the bottom, clamped to 0..1 of the width less 2. Example: width 402 and
    // progress 0.5 give a 200 px bar.
    g.fillRect (2, height - 3, juce::roundToInt ((width - 2) * juce::jlimit (0.0, 1.0, progress)), 2);
}
} // namespace

juce::String shownHubVersion()
{
    return hub::hubVersionText (HUB_APPLICATION_VERSION);
}

//==============================================================================
DownloadRowBase::DownloadRowBase (hub::HubModel& modelToUse, const hub::PagePass& passToRead,
                                  const juce::String& id)
    : model (modelToUse)
    , pass (passToRead)
    , productId (id)
{
    mainButton.onClick = [this] { pressMain(); };
    secondButton.onClick = [this] { pressSecond(); };
    // Added hidden; refresh shows each button only when the view gives it a label.
    addChildComponent (mainButton);
    addChildComponent (secondButton);
}

void DownloadRowBase::refresh()
{
    // A product that can no longer be found falls back to a default-constructed view.
    if (const auto* product = entry())
        view = computeView (*product);
    else
        view = {};

    mainButton.setButtonText (view.action);
    mainButton.setVisible (view.action.isNotEmpty());
    mainButton.setEnabled (view.actionEnabled);
    secondButton.setButtonText (view.second);
    secondButton.setVisible (view.second.isNotEmpty());
    setAlpha (view.faded ? 0.45f : 1.0f);
    // Laid out again because the button widths depend on their new labels.
    resized();
    repaint();
}

std::vector<juce::Range<int>> DownloadRowBase::columns() const
{
    return hub::columnRanges (hub::downloadsColumns(), getWidth(), downloadsGap);
}

void DownloadRowBase::placeButton (HubActionButton& button)
{
    const auto action = columns().back();
    // Right-aligned in the last column, as wide as the label plus 36 but never wider than the
    // column.
    const auto width = juce::jmin (action.getLength(),
                                   textWidth (HubActionButton::labelFont(), button.getButtonText()) + 36);
    button.setBounds (action.getEnd() - width, (rowHeight - buttonHeight) / 2, width, buttonHeight);
}

void DownloadRowBase::resized()
{
    placeButton (mainButton);
    placeButton (secondButton);
}

juce::Colour DownloadRowBase::stripeColour() const
{
    return colourOf (view.statusColour);
}

void DownloadRowBase::pressMain()
{
    // Checked again at press time so a click on a button whose view has just changed to empty or
    // disabled does nothing.
    if (view.action.isEmpty() || ! view.actionEnabled)
        return;

    juce::Logger::writeToLog ("[DownloadsAction] product=" + productId + " action=" + view.action);
    perform (model, view.actionOp, productId);
}

void DownloadRowBase::pressSecond()
{
    if (view.second.isNotEmpty())
        perform (model, view.secondOp, productId);
}

//==============================================================================
hub::RowView FileDownloadRow::computeView (const hub::ProductEntry& product) const
{
    return hub::fileRowView (hub::fileRowFacts (model, pass, product));
}

void FileDownloadRow::paintRow (juce::Graphics& g)
{
    const auto* product = entry();

    if (product == nullptr)
        return;

    const auto cols = columns();
    const auto address = hub::HubModel::downloadAddress (*product);
    // Without a usable download address the row says no file is published instead of naming an
    // installer file.
    const auto fileName = hub::hasUsableUrl (address) ? hub::HubModel::installerFile (*product).getFileName()
                                                      : juce::String ("NO FILE PUBLISHED YET");
    paintNameColumn (g, cols[0], product->product.name.toUpperCase(), juce::Colours::white,
                     hub::platform::pathForDisplay (fileName), cols[0].getLength());
    paintStatusWord (g, cols[1], view);

    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto version = product->product.latestVersion.isNotEmpty() ? product->product.latestVersion : "-";
    drawLine (g, version, mono (12.0f, 0.26f), palette.text,
              {cols[2].getStart(), 21, cols[2].getLength(), 16});
    drawLine (g, hub::HubModel::installerBadge (*product), mono (10.0f, 1.2f), palette.textDim,
              {cols[3].getStart(), 21, cols[3].getLength(), 16});

    // The progress bar is tied to this exact status word.
    if (view.status == "DOWNLOADING")
        paintProgress (g, getWidth(), getHeight(), model.progress());
}

//==============================================================================
hub::RowView SoundsRow::computeView (const hub::ProductEntry& product) const
{
    return hub::soundsRowView (hub::soundsRowFacts (model, product));
}

void SoundsRow::paintRow (juce::Graphics& g)
{
    const auto* product = entry();

    if (product == nullptr)
        return;

    const auto cols = columns();
    // The detail line may be long (a folder path, the running download's line): it runs under the status,
    // version and file columns too.
    paintNameColumn (g, cols[0], product->product.name.toUpperCase() + " CONTENT", juce::Colours::white,
                     view.detail, cols[3].getEnd() - cols[0].getStart());
    paintStatusWord (g, cols[1], view);

    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto count = (int) product->contentItems.size();
    // Before the content list is loaded the row shows "-"; afterwards a count, singular only for
    // exactly one, so 0 gives "0 FILES".
    const auto files = ! product->contentLoaded ? juce::String ("-")
                                                : juce::String (count) + (count == 1 ? " FILE" : " FILES");
    drawLine (g, "-", mono (12.0f, 0.26f), palette.textDim,
              {cols[2].getStart(), 21, cols[2].getLength(), 16});
    drawLine (g, files, mono (10.0f, 1.2f), palette.textDim,
              {cols[3].getStart(), 21, cols[3].getLength(), 16});

    if (view.status == "DOWNLOADING")
        paintProgress (g, getWidth(), getHeight(), model.progress());
}

//==============================================================================
DownloadsPage::DownloadsPage (hub::HubModel& modelToUse)
    : PageBase (modelToUse, hub::Page::Downloads, true)
{
    rebuild();
}

hub::PageHeaderTexts DownloadsPage::header() const
{
    return hub::downloadsHeader (hub::downloadsCounts (model, currentPass()));
}

juce::String DownloadsPage::leftText() const
{
    return hub::downloadsLeftText (hub::leftToDownload (model));
}

void DownloadsPage::build()
{
    const auto entries = hub::downloadableEntries (model);

    // No downloadable entries: no blocks at all, not even the left-to-download line.
    if (entries.empty())
        return;

    addBlock (std::make_unique<KeyValueBlock> ("LEFT TO DOWNLOAD", [this] { return leftText(); }), 0);

    std::vector<const hub::ProductEntry*> plugins, packs, withContent;

    for (const auto* entry : entries)
    {
        (hub::isPlugin (entry->product) ? plugins : packs).push_back (entry);

        if (entry->hasContent)
            withContent.push_back (entry);
    }

    bool sectionBefore = false;

    const auto addCategory = [&] (const char* name)
    {
        // The first section sits 24 below what precedes it, each later one 28.
        addBlock (std::make_unique<CategoryBlock> (name), sectionBefore ? 28 : 24);
        sectionBefore = true;
    };

    if (! plugins.empty())
    {
        addCategory ("PLUGINS");
        // Only the plugins section carries a table header.
        addBlock (std::make_unique<TableHeaderBlock> (hub::downloadsColumns(), downloadsGap), 4);

        for (const auto* entry : plugins)
            addBlock (std::make_unique<FileDownloadRow> (model, currentPass(), entry->product.id)).refresh();
    }

    if (! packs.empty())
    {
        addCategory ("PACKS");

        for (const auto* entry : packs)
            addBlock (std::make_unique<FileDownloadRow> (model, currentPass(), entry->product.id)).refresh();
    }

    if (! withContent.empty())
    {
        addCategory ("CONTENT");

        for (const auto* entry : withContent)
            addBlock (std::make_unique<SoundsRow> (model, currentPass(), entry->product.id)).refresh();
    }
}

FileDownloadRow* DownloadsPage::findFileRow (const juce::String& id) const
{
    return findBlock<FileDownloadRow> ([&id] (const FileDownloadRow& row)
                                       { return row.getProductId() == id; });
}

SoundsRow* DownloadsPage::findSoundsRow (const juce::String& id) const
{
    return findBlock<SoundsRow> ([&id] (const SoundsRow& row) { return row.getProductId() == id; });
}

//==============================================================================
UpdateRow::UpdateRow (hub::HubModel& modelToUse, const hub::PagePass& passToRead, const juce::String& id)
    : model (modelToUse)
    , pass (passToRead)
    , productId (id)
{
    actionButton.onClick = [this]
    {
        // The same guard as DownloadRowBase::pressMain, but an update row's only operation is
        // install.
        if (view.action.isNotEmpty() && view.actionEnabled)
        {
            juce::Logger::writeToLog ("[DownloadsAction] product=" + productId + " action=" + view.action);
            model.install (productId);
        }
    };
    addChildComponent (actionButton);
}

void UpdateRow::refresh()
{
    if (const auto* entry = pass.find (model, productId))
        view = hub::updateRowView (hub::updateRowFacts (model, pass, *entry));
    else
        view = {};

    actionButton.setButtonText (view.action);
    actionButton.setVisible (view.action.isNotEmpty());
    actionButton.setEnabled (view.actionEnabled);
    resized();
    repaint();
}

void UpdateRow::resized()
{
    // Same right-aligned placement as download rows, using the updates columns and the shared
    // table gap.
    const auto action = hub::columnRanges (hub::updatesColumns(), getWidth(), hub::tableGap).back();
    const auto width = juce::jmin (
        action.getLength(), textWidth (HubActionButton::labelFont(), actionButton.getButtonText()) + 36);
    actionButton.setBounds (action.getEnd() - width, (rowHeight - buttonHeight) / 2, width, buttonHeight);
}

juce::Colour UpdateRow::stripeColour() const
{
    return OmbrixLookAndFeel::currentPalette().accent;
}

void UpdateRow::paintRow (juce::Graphics& g)
{
    const auto* entry = pass.find (model, productId);

    if (entry == nullptr)
        return;

    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto cols = hub::columnRanges (hub::updatesColumns(), getWidth(), hub::tableGap);
    paintNameColumn (g, cols[0], entry->product.name.toUpperCase(), productColour (*entry),
                     entry->product.tagline.toUpperCase(), cols[0].getLength());

    // installed → latest, the arrow quieter, the new version in the accent.
    const auto font = mono (12.0f, 0.26f);
    auto x = cols[1].getStart();
    // Draws one piece after another in the version column, each clipped to what is left of the
    // column, then steps on by the piece width plus the font's extra kerning.
    const auto part = [&] (const juce::String& text, juce::Colour colour)
    {
        const auto width = juce::jmin (textWidth (font, text) + 1, juce::jmax (0, cols[1].getEnd() - x));
        drawLine (g, text, font, colour, {x, 21, width, 16});
        x += width + (int) std::ceil (font.getExtraKerningFactor() * font.getHeight());
    };
    part (view.installed, palette.text);
    part (arrow(), palette.textDim);
    part (view.latest, palette.accent);

    drawLine (g, view.size, font, palette.textDim, {cols[2].getStart(), 21, cols[2].getLength(), 16});

    // No state means idle and queued rows draw no state or bar; any other state also shows the
    // model's progress bar.
    if (view.state.isNotEmpty() && view.state != "QUEUED")
    {
        drawLine (g, view.state, mono (12.0f, 0.8f), light, {cols[3].getStart(), 21, cols[3].getLength(), 16},
                  juce::Justification::centredRight);
        paintProgress (g, getWidth(), getHeight(), model.progress());
    }
}

//==============================================================================
SystemCurrentBlock::SystemCurrentBlock (hub::HubModel& modelToUse)
    : model (modelToUse)
{
    // The model's refresh re-fetches the catalog, and the button stays disabled while the page
    // reports loading.
    checkButton.onClick = [this] { model.refresh(); };
    addAndMakeVisible (checkButton);
    refresh();
}

juce::String SystemCurrentBlock::lineText() const
{
    if (hub::pageLoading (model))
        return "CHECKING...";

    int installedPlugins = 0;

    for (const auto& entry : model.entries())
        installedPlugins += hub::isPlugin (entry.product) && entry.installed ? 1 : 0;

    // The pending count is fixed at 0 because UpdatesPage adds this block only when no plugin has
    // an update.
    return "0 UPDATES PENDING" + hub::dot() + juce::String (installedPlugins) + " INSTALLED";
}

void SystemCurrentBlock::refresh()
{
    checkButton.setEnabled (! hub::pageLoading (model));
    repaint();
}

void SystemCurrentBlock::resized()
{
    const auto width = textWidth (HubActionButton::labelFont(), checkButton.getButtonText()) + 36;
    // Right-aligned 21 px from the edge and centred vertically.
    checkButton.setBounds (getWidth() - 21 - width, (getHeight() - buttonHeight) / 2, width, buttonHeight);
}

void SystemCurrentBlock::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    g.setColour (palette.raised);
    g.drawRect (getLocalBounds(), 1);

    // A lit mark beside the title: nothing waits.
    g.setColour (green);
    g.fillRect (21, 23, 6, 6);

    // Both text lines end 24 px short of the button.
    const auto textRight = checkButton.getX() - 24;
    drawLine (g, "SYSTEM CURRENT", mono (13.0f, 1.2f), juce::Colours::white, {37, 18, textRight - 37, 16});
    drawLine (g, lineText(), mono (11.0f, 0.8f), palette.textDim, {37, 42, textRight - 37, 14});
}

//==============================================================================
UpdatesPage::UpdatesPage (hub::HubModel& modelToUse)
    : PageBase (modelToUse, hub::Page::Updates, true)
{
    rebuild();
}

hub::PageHeaderTexts UpdatesPage::header() const
{
    return hub::updatesHeader (hub::updatesCounts (model, shownHubVersion()));
}

void UpdatesPage::build()
{
    const auto plugins = hub::pluginsWithUpdates (model);

    // Nothing to update: the page shows only the system-current block.
    if (plugins.empty())
    {
        addBlock (std::make_unique<SystemCurrentBlock> (model), 8);
        return;
    }

    if (hub::updateAllShown ((int) plugins.size()))
    {
        ButtonRowBlock::Action updateAll;
        updateAll.text = "UPDATE ALL";
        updateAll.kind = HubActionButton::Kind::primary;
        updateAll.onClick = [this] { hub::queueAllUpdates (model); };
        // Evaluated whenever the button asks, from the current facts of each plugin, so it turns
        // off once the rules find nothing left to download.
        updateAll.enabled = [this]
        {
            std::vector<hub::PendingUpdate> pending;

            for (const auto* entry : hub::pluginsWithUpdates (model))
            {
                const auto facts = hub::updateRowFacts (model, currentPass(), *entry);
                pending.push_back (
                    {entry->product.id, facts.installerAvailability, facts.downloading, facts.queued});
            }

            // Enabled while the rules still find at least one download to start.
            return ! hub::updateAllDownloads (pending).isEmpty();
        };
        addBlock (std::make_unique<ButtonRowBlock> (std::vector<ButtonRowBlock::Action>{updateAll}), 0);
    }

    addBlock (std::make_unique<TableHeaderBlock> (hub::updatesColumns(), hub::tableGap), 12);

    for (const auto* entry : plugins)
        addBlock (std::make_unique<UpdateRow> (model, currentPass(), entry->product.id)).refresh();
}

UpdateRow* UpdatesPage::findRow (const juce::String& id) const
{
    return findBlock<UpdateRow> ([&id] (const UpdateRow& row) { return row.getProductId() == id; });
}

HubActionButton* UpdatesPage::getUpdateAllButton() const
{
    // Takes the first button row; on a page without one, such as the system-current page, this
    // returns nullptr.
    auto* row = findBlock<ButtonRowBlock> ([] (ButtonRowBlock&) { return true; });
    return row != nullptr ? row->findButton ("UPDATE ALL") : nullptr;
}
