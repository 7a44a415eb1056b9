#pragma once

#include "catalog/PageRows.h"
#include "catalog/components/HubPages.h"

/** A row of the Downloads page: one product, re-read from the model at every refresh. The main button does
    what the row's view says; while the product downloads or waits it gives way to PAUSE or CANCEL. */
class DownloadRowBase : public TableRow
{
public:
    DownloadRowBase (hub::HubModel& model, const hub::PagePass& pass, const juce::String& productId);

    void refresh() override;
    void resized() override;

    const juce::String& getProductId() const noexcept { return productId; }
    const hub::RowView& getView() const noexcept { return view; }
    HubActionButton& getMainButton() noexcept { return mainButton; }
    HubActionButton& getSecondButton() noexcept { return secondButton; }

protected:
    virtual hub::RowView computeView (const hub::ProductEntry& entry) const = 0;

    juce::Colour stripeColour() const override;
    const hub::ProductEntry* entry() const { return pass.find (model, productId); }

    /** The columns of the row (the Downloads table's). */
    std::vector<juce::Range<int>> columns() const;

    hub::HubModel& model;
    const hub::PagePass& pass;
    juce::String productId;
    hub::RowView view;

private:
    void pressMain();
    void pressSecond();
    void placeButton (HubActionButton& button);

    HubActionButton mainButton{"", HubActionButton::Kind::quiet};
    HubActionButton secondButton{"", HubActionButton::Kind::ghost};
};

/** A product's installer or package file. */
class FileDownloadRow final : public DownloadRowBase
{
public:
    using DownloadRowBase::DownloadRowBase;

protected:
    hub::RowView computeView (const hub::ProductEntry& entry) const override;
    void paintRow (juce::Graphics&) override;
};

/** A product's content files (sound banks, models). */
class SoundsRow final : public DownloadRowBase
{
public:
    using DownloadRowBase::DownloadRowBase;

protected:
    hub::RowView computeView (const hub::ProductEntry& entry) const override;
    void paintRow (juce::Graphics&) override;
};

/** Every product's file and content, with the total still to download. */
class DownloadsPage final : public PageBase
{
public:
    explicit DownloadsPage (hub::HubModel& model);

    juce::String subtitle() const override { return header().subtitle; }
    juce::String emptyText() const override { return header().emptyText; }
    juce::String statusWord() const override { return header().statusWord; }
    juce::Colour statusColour() const override { return PageDrawing::colourOf (header().statusColour); }
    juce::String sectionTabs() const override { return header().sectionTabs; }
    std::vector<hub::PageFact> facts() const override { return header().facts; }

    /** The total line's text, as drawn. */
    juce::String leftText() const;

    /** The row of a product of a kind; nullptr when none. */
    FileDownloadRow* findFileRow (const juce::String& id) const;
    SoundsRow* findSoundsRow (const juce::String& id) const;

protected:
    void build() override;

private:
    hub::PageHeaderTexts header() const;
};

//==============================================================================
/** A plugin with a newer version: installed → latest, and UPDATE (or OPEN INSTALLER). */
class UpdateRow final : public TableRow
{
public:
    UpdateRow (hub::HubModel& model, const hub::PagePass& pass, const juce::String& productId);

    void refresh() override;
    void resized() override;

    const juce::String& getProductId() const noexcept { return productId; }
    const hub::UpdateRowView& getView() const noexcept { return view; }
    HubActionButton& getActionButton() noexcept { return actionButton; }

protected:
    juce::Colour stripeColour() const override;
    bool showsQueuedMark() const override { return view.state == "QUEUED"; }
    void paintRow (juce::Graphics&) override;

private:
    hub::HubModel& model;
    const hub::PagePass& pass;
    juce::String productId;
    hub::UpdateRowView view;
    HubActionButton actionButton{"UPDATE", HubActionButton::Kind::quiet};
};

/** The Updates page's card when nothing waits: SYSTEM CURRENT and CHECK NOW. */
class SystemCurrentBlock final : public Block
{
public:
    explicit SystemCurrentBlock (hub::HubModel& model);

    int heightFor (int) const override { return 74; }
    void refresh() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String lineText() const;
    HubActionButton& getCheckButton() noexcept { return checkButton; }

private:
    hub::HubModel& model;
    HubActionButton checkButton{"CHECK NOW", HubActionButton::Kind::ghost};
};

/** The plugins with updates, in catalogue order, and UPDATE ALL when there are two or more. */
class UpdatesPage final : public PageBase
{
public:
    explicit UpdatesPage (hub::HubModel& model);

    juce::String subtitle() const override { return header().subtitle; }
    juce::String emptyText() const override { return header().emptyText; }
    juce::String statusWord() const override { return header().statusWord; }
    juce::Colour statusColour() const override { return PageDrawing::colourOf (header().statusColour); }
    juce::String sectionTabs() const override { return header().sectionTabs; }
    std::vector<hub::PageFact> facts() const override { return header().facts; }

    UpdateRow* findRow (const juce::String& id) const;
    HubActionButton* getUpdateAllButton() const;

protected:
    void build() override;

private:
    hub::PageHeaderTexts header() const;
};

/** The hub's own version as the pages show it ("0.13.9 (14)"). */
juce::String shownHubVersion();
