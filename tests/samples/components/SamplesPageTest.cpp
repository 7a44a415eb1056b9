// The samples page as a component over the local service's catalogue, without a window: the narrow layout
// (tabs as a row, chips that fit) and the view's parts in place, drawn into an image that is saved beside
// the GUI tests' screenshots.

#include "samples/components/SamplesPage.h"

#include "catalog/HubModel.h"
#include "support/LocalService.h"
#include "ui/HubLookAndFeel.h"

namespace hub::samples
{
namespace
{
class SilentOutput final : public PlayerOutput
{
public:
    juce::String open (juce::AudioSource&) override { return {}; }
    void close() override {}
};

struct SamplesPageTest : test::LocalServiceTest
{
    SamplesPageTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~SamplesPageTest() override
    {
        page.reset();
        samples.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void makePage (int width, int height)
    {
        SamplesHub::Options options;
        options.favouritesFile = support.supportFolder().getChildFile ("favourites.json");
        options.service.previewsFolder = support.supportFolder().getChildFile ("previews");
        options.makeOutput = [] { return std::make_unique<SilentOutput>(); };
        samples = std::make_unique<SamplesHub> (std::move (options));
        page = std::make_unique<SamplesPage> (hubModel, *samples);
        page->setSize (width, height);
        ASSERT_TRUE (test::pumpUntil ([this] { return samples->model().allSettled(); }));
    }

    void save (const juce::String& name)
    {
        const auto image = page->createComponentSnapshot (page->getLocalBounds());
        const auto file = juce::File (HUB_SCREENSHOT_DIR).getChildFile ("samples-page-" + name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    HubLookAndFeel lookAndFeel;
    hub::HubModel hubModel;
    std::unique_ptr<SamplesHub> samples;
    std::unique_ptr<SamplesPage> page;
};
} // namespace

TEST_F (SamplesPageTest, ANarrowPageShowsTheTabsAsARowAndOnlyTheChipsThatFit)
{
    makePage (1000, 760);
    auto& state = page->getState();
    state.browser().switchTab (browse::SOUNDS);

    ASSERT_FALSE (state.view().rows.empty());
    const auto layout = pagerules::pageLayout (1000, 760, false, true, false);
    EXPECT_EQ (layout.leftColumn, 0);
    EXPECT_EQ (pagerules::headerHeight (1000, false), 299);

    // The filter chips are there, some are shown, and every chip shown lies inside the page: none is cut.
    ASSERT_NE (page->getChip (0), nullptr) << "no filter chips";
    int shown = 0;

    for (int i = 0; page->getChip (i) != nullptr; ++i)
    {
        const auto* chip = page->getChip (i);

        if (chip->isVisible())
        {
            ++shown;
            EXPECT_LE (chip->getScreenBounds().getRight() - page->getScreenBounds().getX(), 1000 - 32 + 1)
                << chip->getButtonText();
        }
    }

    EXPECT_GT (shown, 0) << "no chip is shown";

    EXPECT_EQ (page->getSearchEditor().getTextToShowWhenEmpty(), "Search samples");
    save ("narrow-sounds");

    // The table's rows fill the space between the header and the bottom.
    EXPECT_EQ (page->rowBounds (0).getY(), layout.table.getY());
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageTest, HubModelNoticesThatChangeNothingShownDoNotRebuildThePage)
{
    makePage (1200, 800);
    int rebuilds = 0;
    auto& state = page->getState();
    state.onRebuilt = [&rebuilds, shown = state.onRebuilt]
    {
        ++rebuilds;
        shown();
    };

    // A running download notifies ten times a second; the page shows none of what those notices change.
    for (int i = 0; i < 20; ++i)
        hubModel.setNotice ("DOWNLOADING · " + juce::String (i), false);

    // Messages run in order: once this one has, every reaction to the notices above has run too.
    bool drained = false;
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (test::pumpUntil ([&] { return drained; }));
    EXPECT_EQ (rebuilds, 0);

    // The page still rebuilds when asked, so the count above is not quiet by accident.
    state.rebuild();
    EXPECT_EQ (rebuilds, 1);
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageTest, EscapeInATempoFieldClosesThePanelAsItDoesElsewhere)
{
    makePage (1200, 900);
    auto& state = page->getState();
    state.browser().switchTab (browse::SOUNDS);
    state.togglePanel (browse::tempoPanel, {100, 100, 80, 30});
    ASSERT_EQ (state.openPanel(), browse::tempoPanel);

    std::vector<juce::TextEditor*> fields;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (child);
                field != nullptr && field->isVisible() && field != &page->getSearchEditor() &&
                field != &page->getDock().getBpmField())
                fields.push_back (field);
            collect (*child);
        }
    };
    collect (*page);
    ASSERT_FALSE (fields.empty()) << "the tempo panel shows no field";

    fields.front()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (test::pumpUntil ([&] { return state.openPanel() == browse::noPanel; }, 2000));
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageTest, TheSearchFieldIsSquareCorneredLikeEveryFieldOfTheHub)
{
    makePage (1200, 900);
    auto* field = page->getSearchEditor().getParentComponent();
    ASSERT_NE (field, nullptr);
    const auto image = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
    const auto corner = field->getBoundsInParent().getTopLeft();
    const auto inPage = page->getLocalPoint (field->getParentComponent(), corner);

    // The outline reaches the very corner pixel, at full strength.
    EXPECT_EQ (image.getPixelAt (inPage.x, inPage.y).getARGB(), 0xff2e3138u);
    EXPECT_EQ (image.getPixelAt (inPage.x + field->getWidth() - 1, inPage.y).getARGB(), 0xff2e3138u);
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageTest, EveryFilterChipShowsWholeOrIsHeldByTheMoreChip)
{
    for (const auto width : {820, 1000, 1200, 1600})
    {
        SCOPED_TRACE (juce::String (width) + " px");
        makePage (width, 620 - 48);
        auto& state = page->getState();
        state.browser().switchTab (browse::SOUNDS);

        const auto& chips = state.view().chips;
        ASSERT_GT (chips.size(), 4u) << "the catalogue's formats give SOUNDS chips of its own";
        const auto band = page->getChip (0)->getParentComponent()->getBounds();
        auto& more = page->getMoreChip();
        int hidden = 0;

        for (int i = 0; i < (int) chips.size(); ++i)
        {
            const auto* chip = page->getChip (i);
            ASSERT_NE (chip, nullptr);

            if (chip->isVisible())
            {
                EXPECT_TRUE (band.withZeroOrigin().contains (chip->getBounds())) << chip->getButtonText();
                EXPECT_GE (chip->getWidth(), chip->preferredWidth()) << chip->getButtonText();
            }
            else
            {
                ++hidden;
            }
        }

        // The chips that do not fit are all in the "+N" chip's menu, which shows inside the band.
        EXPECT_EQ (more.isVisible(), hidden > 0);

        if (hidden > 0)
        {
            EXPECT_EQ (more.getButtonText(),
                       "+" + juce::String (hidden) + juce::String::fromUTF8 ("  \xe2\x96\xbe"));
            EXPECT_TRUE (band.withZeroOrigin().contains (more.getBounds()));
            int offered = 0;
            for (const auto& entry : state.hiddenChipsMenu ((int) chips.size() - hidden))
                offered += entry.id != 0 ? 1 : 0;
            EXPECT_EQ (offered, hidden);
        }

        save ("chips-" + juce::String (width));
        page.reset();
        samples.reset();
    }
}
} // namespace hub::samples
