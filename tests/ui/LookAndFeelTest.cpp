#include "catalog/StageRules.h"
#include "support/FakePlatform.h"
#include "ui/DisplayWords.h"
#include "ui/HubLookAndFeel.h"
#include "ui/OmbrixCheckbox.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

#include <gtest/gtest.h>

namespace
{
using OmbrixColours::contrastRatio;
using OmbrixColours::productColour;
using OmbrixColours::readableOn;

const juce::Colour fallback{0xff81e3ff};

TEST (ProductColour, RecordAccentThenTableThenFallback)
{
    const juce::Colour exact{0xff12abef};
    const juce::Colour koppa{0xff7c5cff};

    struct Case
    {
        const char* accent;
        const char* productId;
        juce::Colour expected;
    };

    const Case cases[] = {
        {"#12ABef", "koppa", exact},
        {"12ABEF", "koppa", exact},
        {"##12abef", "koppa", exact},
        {"  #12abef  ", "", exact},
        {"#12AB", "koppa", koppa},
        {"#12ABEG", "KOPPA", koppa},
        {"#12ABEF00", "koppa", koppa},
        {"", "lunet", juce::Colour (0xff5b6cff)},
        {"", "sorrel", fallback},
        {"#12AB", "nobody", fallback},
        {"", "tamber", juce::Colour (0xffe8384f)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.accent) + " / " + c.productId);
        EXPECT_EQ (productColour (c.accent, c.productId, fallback).getARGB(), c.expected.getARGB());
    }

    EXPECT_FALSE (OmbrixColours::productAccent ("unknown").has_value());
}

TEST (ContrastRule, KeepsTheTextColourUnlessItsInverseReadsBetter)
{
    const juce::Colour text{0xffe8e9ec};
    const juce::Colour dark{0xff26282e};
    const juce::Colour light{0xfff0f0f0};

    EXPECT_EQ (readableOn (text, dark), text);
    EXPECT_EQ (readableOn (text, light).getARGB(), 0xff171613u);
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (contrastRatio (dark, dark), 1.0, 1e-9);

    // On a mid grey both are poor; the rule still picks whichever contrasts more.
    const juce::Colour grey{0xff808080};
    const auto chosen = readableOn (juce::Colour (0xff707070), grey);
    EXPECT_GE (contrastRatio (chosen, grey), contrastRatio (juce::Colour (0xff707070), grey));
}

TEST (DisplayWordFitting, ShrinksProportionallyThenInSingleSteps)
{
    // A word whose width grows linearly with its size: 10 pixels per point.
    const auto linear = [] (float size) { return size * 10.0f; };

    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 2000.0f, false, linear), 100.0f);
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 555.0f, false, linear), 55.0f);
    EXPECT_EQ (DisplayWords::fitSize ("", 100.0f, 10.0f, false, linear), 100.0f);
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 0.0f, false, linear), 100.0f);

    // A large heading never goes below 72, however narrow its box.
    int steps = -1;
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 120.0f, 300.0f, true, linear, &steps), 72.0f);
    EXPECT_EQ (steps, 0);

    // A measurement that never fits: exactly 8 one-point steps after the estimate.
    const auto stubborn = [] (float) { return 1.0e6f; };
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 500.0f, false, stubborn, &steps), 1.0f);
    EXPECT_EQ (steps, 8);

    // An estimate that lands a few points too large walks down one point at a time, at most 8 times.
    const auto wide = [] (float size) { return size * 10.0f + 40.0f; };
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 600.0f, false, wide, &steps), 56.0f);
    EXPECT_EQ (steps, 1);

    const auto veryWide = [] (float size) { return size * 10.0f + 400.0f; };
    EXPECT_EQ (DisplayWords::fitSize ("WORD", 100.0f, 600.0f, false, veryWide, &steps), 34.0f);
    EXPECT_EQ (steps, 8);
}

TEST (DisplayWordSpreading, UsesTheSpacingOnlyWithinItsRange)
{
    EXPECT_FLOAT_EQ (DisplayWords::spreadSpacing (5, 100.0f, 400.0f, 420.0f), 5.0f);
    EXPECT_FLOAT_EQ (DisplayWords::spreadSpacing (5, 100.0f, 400.0f, 400.0f), 0.0f);
    EXPECT_FLOAT_EQ (DisplayWords::spreadSpacing (5, 100.0f, 400.0f, 800.0f), -3.0f); // 100 a gap: too wide
    EXPECT_FLOAT_EQ (DisplayWords::spreadSpacing (1, 100.0f, 50.0f, 400.0f), -3.0f);
}

// The demo catalog's longest stage names, in the embedded display face, on the plate of the smallest, the
// first and a wide window: each shows whole, as the plate draws it (a line cut at the plate's edge loses the
// glyphs beyond it), and no smaller than a heading should be.
TEST (PlateNameFitting, TheLongestNamesShowWholeAtEveryWindowWidth)
{
    const char* const names[] = {"TESSEL TEXTURES", "NIGHT TEXTURES", "VELVET KEYS", "ODD CORNERS",
                                 "ALL-ACCESS",      "LUNET FREE",     "DRUM FORGE"};
    const std::pair<int, int> windows[] = {{820, 440}, {1200, 440}, {1600, 600}}; // window width, plate width

    for (const auto& [window, plate] : windows)
    {
        ASSERT_EQ (hub::stagePlateWidth (window), plate);

        for (const auto* name : names)
        {
            SCOPED_TRACE (juce::String (name) + " at " + juce::String (window));
            const auto fit = hub::fitPlateName (name, (float) plate, &DisplayWords::measure);
            EXPECT_EQ (fit.lines.joinIntoString (" "), name);
            EXPECT_GE (fit.size, 40.0f);

            for (const auto& line : fit.lines)
            {
                juce::GlyphArrangement drawn;
                drawn.addCurtailedLineOfText (OmbrixFontCache::displayFont (fit.size), line, 0.0f, 0.0f,
                                              (float) plate, false);
                EXPECT_EQ (drawn.getNumGlyphs(), line.length()) << line;
            }
        }
    }
}

struct LookAndFeelTest : ::testing::Test
{
    LookAndFeelTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~LookAndFeelTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    HubLookAndFeel lookAndFeel;
};

TEST_F (LookAndFeelTest, HubAccentReachesEveryAccentColourId)
{
    // The hub's cyan, and the same at 30 % for a text selection (0.3 of 255 is taken as 76, 0x4c).
    EXPECT_EQ (lookAndFeel.getPalette().accent.getARGB(), 0xff81e3ffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xff81e3ffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xff81e3ffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x4c81e3ffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff17181b));

    OmbrixLookAndFeel maker;
    EXPECT_EQ (maker.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffff6a1f));
    maker.setAccent (juce::Colours::red);
    EXPECT_EQ (maker.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colours::red);
}

// The program starts its font list without the desktop's fonts, so every font, the toolkit's defaults and
// names of desktop faces included, must come out as one of the faces built into it.
TEST_F (LookAndFeelTest, EveryFontResolvesToAFaceBuiltIntoTheProgram)
{
    using Slot = OmbrixFontCache::Slot;
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const auto mono = juce::Font::getDefaultMonospacedFontName();

    const struct
    {
        juce::Font font;
        Slot slot;
    } cases[] = {
        {juce::Font (15.0f), Slot::regular},
        {juce::Font (17.0f, juce::Font::bold), Slot::bold},
        {juce::Font (mono, 13.0f, juce::Font::plain), Slot::regular},
        {juce::Font (juce::Font::getDefaultSerifFontName(), 13.0f, juce::Font::italic), Slot::regular},
        {juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain), Slot::regular},
        {juce::Font ("Noto Sans", "Bold Italic", 12.0f), Slot::bold},
        {juce::Font ("JetBrains Mono", "ExtraBold", 12.0f), Slot::extraBold},
        {juce::Font ("JetBrains Mono", "Medium", 12.0f), Slot::medium},
        {juce::Font (sans, "Bold", 12.0f), Slot::bold},
    };

    for (const auto& [font, slot] : cases)
    {
        SCOPED_TRACE ((font.getTypefaceName() + " / " + font.getTypefaceStyle()).toStdString());
        const auto expected = OmbrixFontCache::getInstance()->typeface (slot);
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font).get(), expected.get());
    }
}

TEST_F (LookAndFeelTest, ProgressButtonFillsItsShareInTheAccent)
{
    juce::TextButton button ("INSTALL");
    button.setSize (200, 30);
    // The filled share in the accent; the rest a track of the raised grey 0xff26282e taken 30 % of the way
    // to the accent (76 steps of 256).
    constexpr juce::uint32 accent = 0xff81e3ffu, track = 0xff415f6cu;

    struct Case
    {
        juce::var progress;
        double expected;
    };

    const Case cases[] = {{juce::var(), -1.0}, {-1.0, -1.0}, {0.5, 0.5}, {2.0, 1.0}, {"0.5", -1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress.toString());
        button.getProperties().set (OmbrixProperties::progress, c.progress);
        EXPECT_DOUBLE_EQ (OmbrixLookAndFeel::progressOf (button), c.expected);
    }

    button.getProperties().set (OmbrixProperties::progress, 0.5);
    button.getProperties().set (OmbrixProperties::progressText, "50 %");
    auto image = render (button);
    EXPECT_EQ (image.getPixelAt (20, 4).getARGB(), accent);
    EXPECT_EQ (image.getPixelAt (98, 4).getARGB(), accent);
    EXPECT_EQ (image.getPixelAt (102, 4).getARGB(), track);
    EXPECT_EQ (image.getPixelAt (180, 4).getARGB(), track);

    // Without the property it is an ordinary raised button.
    button.getProperties().remove (OmbrixProperties::progress);
    image = render (button);
    EXPECT_NE (image.getPixelAt (20, 15).getARGB(), accent);
}

TEST_F (LookAndFeelTest, LabelsAreDrawnInCapitalsExceptTheValuesOfComboBoxes)
{
    juce::Label mixed ("mixed", "Downloads"), upper ("upper", "DOWNLOADS");

    for (auto* label : {&mixed, &upper})
        label->setSize (160, 20);

    const auto drawnMixed = render (mixed), drawnUpper = render (upper);
    int differing = 0;

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x)
            differing += drawnMixed.getPixelAt (x, y) != drawnUpper.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    int inked = 0;

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x)
            inked += drawnUpper.getPixelAt (x, y) != drawnUpper.getPixelAt (0, 0) ? 1 : 0;

    EXPECT_GT (inked, 20);

    // A combo box shows its value as it is.
    juce::ComboBox box;
    box.addItem ("Newest first", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (160, 24);
    auto* editorLabel = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (editorLabel, nullptr);
    EXPECT_EQ (editorLabel->getText(), "Newest first");
    const auto drawnBox = render (box);
    box.setText ("NEWEST FIRST", juce::dontSendNotification);
    const auto drawnBoxUpper = render (box);
    differing = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x)
            differing += drawnBox.getPixelAt (x, y) != drawnBoxUpper.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 0);
}

TEST (OmbrixCheckboxEasing, MovesItsShareOfTheDistanceAndSnaps)
{
    EXPECT_FLOAT_EQ (OmbrixCheckbox::approach (0.0f, 1.0f, 0.18f), 0.18f);
    EXPECT_FLOAT_EQ (OmbrixCheckbox::approach (0.997f, 1.0f, 0.18f), 1.0f);
    EXPECT_FLOAT_EQ (OmbrixCheckbox::approach (1.0f, 0.0f, 0.35f), 0.65f);

    hub::test::ScopedFakePlatform platform;
    OmbrixCheckbox box ("LABEL");
    box.setToggleState (true, juce::dontSendNotification);

    int ticks = 0;

    do
        box.advance();
    while (box.getCheckedAmount() < 1.0f && ++ticks < 100);

    EXPECT_EQ (box.getCheckedAmount(), 1.0f);
    EXPECT_GT (ticks, 10); // eased, not jumped
    EXPECT_FALSE (box.isAnimating());

    // With reduced motion the look jumps to its target in one tick.
    platform.fakes.settings->reducedMotion = true;
    box.setToggleState (false, juce::dontSendNotification);
    box.advance();
    EXPECT_EQ (box.getCheckedAmount(), 0.0f);
}
} // namespace

namespace
{
/** The outline's pixel on the left edge at mid height, and the one just inside it. */
std::pair<juce::Colour, juce::Colour> edgeAndInside (const juce::Image& image)
{
    const auto y = image.getHeight() / 2;
    return {image.getPixelAt (0, y), image.getPixelAt (1, y)};
}

TEST_F (LookAndFeelTest, OutlinesAreOneCrispPixelAtFullStrength)
{
    const juce::Colour outline{0xff2e3138};
    const juce::Colour editorFill{0xff26282e};

    juce::TextEditor editor;
    editor.setBounds (0, 0, 240, 40);
    const auto [editorEdge, editorInside] = edgeAndInside (render (editor));
    EXPECT_EQ (editorEdge.getARGB(), outline.getARGB());
    EXPECT_EQ (editorInside.getARGB(), editorFill.getARGB());

    OmbrixCheckbox box;
    box.setBounds (0, 0, 15, 15);
    const auto [boxEdge, boxInside] = edgeAndInside (render (box));
    EXPECT_EQ (boxEdge.getARGB(), outline.getARGB());
    EXPECT_NE (boxInside.getARGB(), outline.getARGB());
}
} // namespace
