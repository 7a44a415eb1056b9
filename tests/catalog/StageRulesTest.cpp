/*
 * Checks the pure rules behind the product stage: navigation words and pages, the easing curve and
 * animated values, display names and taglines, rail groups and their counts, the actions and facts
 * for each card status, notices, shelf dates and tile layout, and the fitting of plate names.
 * StageCatalog builds ProductEntry values and hands buildRail, buildFace and the other functions a
 * StageInputs. That StageInputs points at the catalog's entries and looks up statuses and
 * uninstall modes by id, so each test sets a status directly rather than running a download.
 * everyRow gives a catalog that covers each card status for plugins and packs, plus unowned,
 * unbuyable and free products.
 */
#include "catalog/StageRules.h"
#include "core/HubNavigation.h"

#include "platform/Platform.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

#include <map>

using namespace hub;

namespace
{
/** A catalog covering each row of the stage's tables, with the card status of each product given directly. */
struct StageCatalog
{
    // StageInputs keeps a pointer to this vector, so the StageCatalog must outlive any inputs and
    // rails built from it.
    std::vector<ProductEntry> entries;
    // Keyed by id; inputs().status uses at(), so every entry needs a status, and add always sets
    // one.
    std::map<juce::String, CardStatus> statuses;
    // Ids missing from this map get UninstallMode::none.
    std::map<juce::String, UninstallMode> uninstallModes;
    SubscriptionInfo subscription;

    // Every entry gets the same version, description, store link and art link. The returned
    // reference lets a caller change fields, but only until the next add, because push_back may
    // move the vector.
    ProductEntry& add (const juce::String& id, const juce::String& type, CardKind kind, bool owned = true)
    {
        ProductEntry entry;
        entry.product.id = id;
        entry.product.name = "Ombrix " + id;
        entry.product.type = type;
        entry.product.latestVersion = "2.0.0";
        entry.product.description = "First sentence here. Second one.";
        entry.product.purchaseURL = "https://ombrix.example/store/" + id;
        entry.product.imageURL = "https://ombrix.example/art/" + id + ".png";
        entry.product.freeProduct = 1;
        entry.owned = owned;
        entries.push_back (entry);
        // Only downloading entries get a progress value (0.42, shown as 42%); -1 means no bar.
        statuses[id] = {kind, kind == CardKind::downloading ? 0.42 : -1.0};
        return entries.back();
    }

    StageInputs inputs (bool loading = false) const
    {
        StageInputs in;
        in.entries = &entries;
        in.subscription = subscription;
        // The subscription text depends on allAccess alone.
        in.subscriptionText = subscription.allAccess ? "All-access is active." : "No subscription.";
        in.loading = loading;
        // Captures this, so the inputs are valid only while the catalog lives, and they see later
        // changes to statuses.
        in.status = [this] (const ProductEntry& e) { return statuses.at (e.product.id); };
        in.uninstallMode = [this] (const juce::String& id)
        { return uninstallModes.count (id) != 0 ? uninstallModes.at (id) : UninstallMode::none; };
        return in;
    }
};

// Joins action words for comparison: (off) marks a disabled action and ! a danger one, as in
// UNINSTALL(off)!.
juce::String words (const std::vector<StageAction>& actions)
{
    juce::StringArray list;

    for (const auto& a : actions)
        list.add (a.word + (a.enabled ? "" : "(off)") + (a.kind == StageAction::Kind::danger ? "!" : ""));

    return list.joinIntoString (",");
}

// Fourteen entries: eleven plugins (eight owned, locked and nourl not owned, and gift not owned
// but free) and three owned packs.
StageCatalog everyRow()
{
    StageCatalog c;
    c.add ("koppa", "plugin", CardKind::done);
    c.add ("drosk", "plugin", CardKind::update);
    c.add ("varnel", "plugin", CardKind::downloading);
    c.add ("brel", "plugin", CardKind::queued);
    c.add ("halden", "plugin", CardKind::paused);
    c.add ("lunet", "plugin", CardKind::failed);
    c.add ("sorrel", "plugin", CardKind::installing);
    c.add ("fresh", "plugin", CardKind::idle);
    c.add ("quiet-lantern", "pack", CardKind::done);
    c.add ("tessel", "pack", CardKind::update);
    c.add ("dust", "pack", CardKind::idle);
    // locked gets an accent colour. nourl gets a purchase link that is not a URL, which later
    // leaves its BUY action disabled and drops PRODUCT PAGE.
    c.add ("locked", "plugin", CardKind::idle, false).product.accent = "FF00AA";
    c.add ("nourl", "plugin", CardKind::idle, false).product.purchaseURL = "not a url";
    auto& free = c.add ("gift", "plugin", CardKind::idle, false);
    free.free = true;
    free.product.freeProduct = 2;
    // Only koppa has release notes.
    c.entries[0].product.releaseNotes = {"V2.0.0", "Faster"};
    // koppa's uninstall mode is registered and drosk's is manual; drosk's uninstall shows as
    // disabled in the action table.
    c.uninstallModes["koppa"] = UninstallMode::registered;
    c.uninstallModes["drosk"] = UninstallMode::manual;
    return c;
}
} // namespace

TEST (Navigation, WordsPagesAndHighlight)
{
    EXPECT_EQ (pageForNav (Nav::manage), Page::Downloads);
    EXPECT_EQ (navForPage (Page::Updates), Nav::manage);
    EXPECT_EQ (navForPage (Page::Support), Nav::system);
    EXPECT_EQ (pageForNav (Nav::system), Page::Settings);

    // Every nav item maps to a page that maps back to the same item.
    for (auto nav : allNavs)
        EXPECT_EQ (navForPage (pageForNav (nav)), nav) << navWord (nav);

    EXPECT_EQ (pageLogLine (Page::AllProducts), "[Shell] page -> ALL PRODUCTS");
}

TEST (Navigation, WordsStartCentredButNeverLeftOf145)
{
    EXPECT_EQ (navWordsStart (1440, 300), 506); // centred: (1440 - 428) / 2
    EXPECT_EQ (navWordsStart (1000, 400), 145); // pulled left, clamped
    EXPECT_EQ (navWordsStart (1100, 300), 312); // 1100 - 24 - 300 - 36 - 428
    EXPECT_EQ (navWordsStart (600, 100), 86);   // narrower than the words: centred wins
}

TEST (FaceCurve, EndsMiddleAndMonotonic)
{
    // Inputs outside 0..1 are clamped at both ends.
    EXPECT_NEAR (faceCurve (0.0), 0.0, 1e-9);
    EXPECT_NEAR (faceCurve (1.0), 1.0, 1e-9);
    EXPECT_NEAR (faceCurve (-3.0), 0.0, 1e-9);
    EXPECT_NEAR (faceCurve (7.0), 1.0, 1e-9);

    // Fast start, long settle: x(t) = 0.5 at t ~ 0.437, where y is ~ 0.697.
    EXPECT_NEAR (faceCurve (0.5), 0.6968, 1e-3);

    double previous = 0.0;

    // Sampled in steps of 0.01, the curve never falls by more than 1e-9.
    for (int i = 1; i <= 100; ++i)
    {
        const auto v = faceCurve (i / 100.0);
        EXPECT_GE (v, previous - 1e-9);
        previous = v;
    }
}

TEST (AnimatedValue, EasesJumpsAndIgnoresTheSameTarget)
{
    AnimatedValue v;
    // A 150 ms run. Halfway through (75 ms), current is faceCurve(0.5) rather than 0.5, and
    // advance reports that the value is still moving.
    v.setTarget (1.0, 150.0);
    EXPECT_TRUE (v.advance (75.0));
    EXPECT_NEAR (v.current, faceCurve (0.5), 1e-9);

    v.setTarget (1.0, 150.0); // same target: the run continues
    EXPECT_NEAR (v.elapsedMs, 75.0, 1e-9);
    // 75 + 100 = 175 ms passes 150, so the run ends exactly on the target and advance returns
    // false.
    EXPECT_FALSE (v.advance (100.0));
    EXPECT_EQ (v.current, 1.0);

    v.setTarget (0.0, 0.0); // reduced motion: a jump
    EXPECT_EQ (v.current, 0.0);
    EXPECT_FALSE (v.isMoving());
}

TEST (AnimatedValue, ReducedMotionMakesEveryDurationZero)
{
    const auto settings = std::make_shared<hub::test::FakeSystemSettings>();
    auto services = platform::services();
    services.settings = settings;
    const platform::ScopedServices withSettings (services);

    // animationMs reads the reduced-motion setting through the scoped services, so a change takes
    // effect on the next call.
    settings->reducedMotion = true;
    EXPECT_EQ (animationMs (220.0), 0.0);
    settings->reducedMotion = false;
    EXPECT_EQ (animationMs (220.0), 220.0);
}

TEST (StageRules, NamesAndTaglines)
{
    CatalogProduct p;
    p.id = "x";
    p.name = "ombrix Koppa";
    // The leading brand word is dropped whatever its case, and the rest is upper-cased; a name
    // that only begins with those letters is kept whole.
    EXPECT_EQ (stageDisplayName (p), "KOPPA");
    p.name = "Ombrixa";
    EXPECT_EQ (stageDisplayName (p), "OMBRIXA");
    p.id = "TESSEL";
    // With the id TESSEL, the display name comes out with TEXTURES added, even though the name
    // itself did not change.
    EXPECT_EQ (stageDisplayName (p), "TESSEL TEXTURES");

    p.id = "x";
    p.description = "Warm. Wide?";
    // The first sentence is kept with an ellipsis appended, so Warm. becomes Warm....
    EXPECT_EQ (stageTagline (p), "Warm....");
    p.description = "No sentence end";
    // With no full stop, the tagline falls back to one based on the type, and an empty type counts
    // as plugin.
    EXPECT_EQ (stageTagline (p), "Ombrix plugin");
    // Content that is not a plugin is never called one.
    p.type = "pack";
    EXPECT_EQ (stageTagline (p), "Ombrix sample pack");
    p.type = "preset";
    EXPECT_EQ (stageTagline (p), "Ombrix preset");
    p.type = {};
    p.id = "brel";
    // With no type set, brel's tagline is something other than the plugin default.
    EXPECT_NE (stageTagline (p), "Ombrix plugin");
    p.tagline = "Own line";
    // An explicit tagline wins over both the description and the type.
    EXPECT_EQ (stageTagline (p), "Own line");
}

TEST (StageRules, LibraryRailWordsAndGroups)
{
    const auto c = everyRow();
    // Library mode shows owned plugins and packs in two groups; the unowned locked and nourl are
    // left out.
    const auto rail = buildRail (c.inputs(), false);
    ASSERT_EQ (rail.size(), 2u);
    EXPECT_EQ (rail[0].title, "LIBRARY");
    EXPECT_EQ (rail[0].count, "9 PRODUCTS"); // 8 owned plugins and the free one
    EXPECT_EQ (rail[1].title, "SAMPLE PACKS");
    EXPECT_EQ (rail[1].count, "3 PACKS");

    // Expected word and colour for each library row; locked and nourl have no entry because they
    // never appear there.
    std::map<juce::String, std::pair<juce::String, StageColour>> expected{
        {"koppa", {"INSTALLED", StageColour::green}},
        {"drosk", {"UPDATE AVAILABLE", StageColour::accent}},
        {"varnel", {"DOWNLOADING 42%", StageColour::product}},
        {"brel", {"QUEUED", StageColour::dim}},
        {"halden", {"PAUSED", StageColour::amber}},
        {"lunet", {"INSTALL FAILED", StageColour::red}},
        {"sorrel", {"INSTALLING...", StageColour::dim}},
        {"fresh", {"READY TO INSTALL", StageColour::dim}},
        {"quiet-lantern", {"DOWNLOADED", StageColour::green}},
        {"tessel", {"UPDATE AVAILABLE", StageColour::accent}},
        {"dust", {"NOT DOWNLOADED", StageColour::dim}},
        {"gift", {"READY TO INSTALL", StageColour::dim}},
    };

    int seen = 0;

    for (const auto& group : rail)
        for (const auto& row : group.rows)
        {
            ASSERT_EQ (expected.count (row.id), 1u) << row.id;
            EXPECT_EQ (row.word, expected[row.id].first) << row.id;
            EXPECT_EQ (row.wordColour, expected[row.id].second) << row.id;
            // Only the downloading row carries a progress value.
            EXPECT_EQ (row.progress >= 0.0, row.id == "varnel") << row.id;
            EXPECT_EQ (row.freeTag, row.id == "gift") << row.id;
            ++seen;
        }

    // 12 rows in all: 9 in LIBRARY and 3 in SAMPLE PACKS.
    EXPECT_EQ (seen, 12);
    // koppa leads the library, and its second line is the 2.0.0 version set by add.
    EXPECT_EQ (rail[0].rows[0].secondLine, "2.0.0");
    EXPECT_EQ (rail[1].rows[0].secondLine, ""); // packs have no version line
}

TEST (StageRules, StoreRailAndLoadingCounts)
{
    auto c = everyRow();
    // Store mode lists all eleven plugins, owned or not, then the packs, then a PLAN group with
    // one row.
    auto rail = buildRail (c.inputs(), true);
    ASSERT_EQ (rail.size(), 3u);
    EXPECT_EQ (rail[0].count, "11 ITEMS");
    EXPECT_EQ (rail[1].count, "3 PACKS");
    EXPECT_EQ (rail[2].title, "PLAN");
    ASSERT_EQ (rail[2].rows.size(), 1u);
    EXPECT_EQ (rail[2].rows[0].id, planId);
    EXPECT_EQ (rail[2].rows[0].word, "PLAN");

    // In the store the words are about ownership: the two unowned paid products say PAID and every
    // other plugin says OWNED, including gift, which is free.
    for (const auto& row : rail[0].rows)
        EXPECT_EQ (row.word, row.id == "locked" || row.id == "nourl" ? "PAID" : "OWNED") << row.id;

    EXPECT_EQ (rail[0].rows[0].secondLine, "A BANK-DRIVEN SYNTH WITH A VOICE OF ITS OWN"); // no final dot

    c.subscription.allAccess = true;
    c.entries[0].product.storeChips = {"Synth"};
    // While loading, the counts go blank; a store chip replaces the second line, and allAccess
    // turns the plan row ACTIVE in green.
    rail = buildRail (c.inputs (true), true);
    EXPECT_EQ (rail[0].count, "");
    EXPECT_EQ (rail[0].rows[0].secondLine, "SYNTH");
    EXPECT_EQ (rail[2].rows[0].word, "ACTIVE");
    EXPECT_EQ (rail[2].rows[0].wordColour, StageColour::green);

    // An empty catalog still yields both library groups, each with a zero count.
    StageCatalog empty;
    const auto library = buildRail (empty.inputs(), false);
    ASSERT_EQ (library.size(), 2u);
    EXPECT_TRUE (library[0].rows.empty());
    EXPECT_EQ (library[0].count, "0 PRODUCTS");
    EXPECT_EQ (library[1].count, "0 PACKS");
    EXPECT_EQ (buildRail (empty.inputs(), true).size(), 2u); // no SAMPLE PACKS without packs
}

TEST (StageRules, SelectionSurvivesRebuildsWhileItsRowExists)
{
    auto c = everyRow();
    auto rail = buildRail (c.inputs(), false);
    // An empty selection resolves to the first row, and so does a selection that is not in this
    // rail.
    EXPECT_EQ (resolveSelection (rail, {}), "koppa");
    EXPECT_EQ (resolveSelection (rail, "tessel"), "tessel");
    EXPECT_EQ (resolveSelection (rail, "locked"), "koppa"); // not in the library

    c.statuses["tessel"] = {CardKind::downloading, 0.5};
    // A status change keeps the row in the rail, so the selection survives.
    EXPECT_EQ (resolveSelection (buildRail (c.inputs(), false), "tessel"), "tessel");
    // With no rows at all there is nothing to select, so the result is empty.
    EXPECT_EQ (resolveSelection (buildRail (StageCatalog().inputs(), false), "tessel"), "");
}

TEST (StageRules, ActionsOfEveryStatus)
{
    const auto c = everyRow();
    const auto in = c.inputs();

    struct Row
    {
        const char* id;
        const char* status;
        const char* primary;
        const char* secondary;
    };

    // One row per status: the expected status word, then the primary and secondary actions as
    // words() joins them. Download states offer only CANCEL. drosk, which has no notes and a
    // manual uninstall mode, shows both of those actions disabled, and nourl keeps BUY disabled
    // with no product page.
    const Row table[] = {
        {"koppa", "INSTALLED", "OPEN", "RELEASE NOTES,UNINSTALL!,PRODUCT PAGE"},
        {"drosk", "UPDATE AVAILABLE", "UPDATE", "RELEASE NOTES(off),UNINSTALL(off)!,PRODUCT PAGE"},
        {"varnel", "DOWNLOADING 42%", "", "CANCEL,PRODUCT PAGE"},
        {"brel", "QUEUED", "", "CANCEL,PRODUCT PAGE"},
        {"halden", "PAUSED", "", "CANCEL,PRODUCT PAGE"},
        {"lunet", "INSTALL FAILED", "RETRY", "OPEN FOLDER,PRODUCT PAGE"},
        {"sorrel", "INSTALLING...", "OPEN INSTALLER", "OPEN FOLDER,PRODUCT PAGE"},
        {"fresh", "READY TO INSTALL", "INSTALL", "PRODUCT PAGE"},
        {"quiet-lantern", "DOWNLOADED", "OPEN FOLDER", "PRODUCT PAGE"},
        {"tessel", "UPDATE AVAILABLE", "UPDATE", "PRODUCT PAGE"},
        {"dust", "NOT DOWNLOADED", "DOWNLOAD", "PRODUCT PAGE"},
        {"locked", "READY TO INSTALL", "BUY", "PRODUCT PAGE"},
        {"nourl", "READY TO INSTALL", "BUY(off)", ""},
        {"gift", "READY TO INSTALL", "INSTALL", "PRODUCT PAGE"},
    };

    for (const auto& row : table)
    {
        const auto face = buildFace (in, row.id);
        EXPECT_EQ (face.status, row.status) << row.id;
        EXPECT_EQ (words (face.primary), row.primary) << row.id;
        EXPECT_EQ (words (face.secondary), row.secondary) << row.id;
    }

    const auto done = buildFace (in, "koppa");
    // Installed cards are lit; cards that are ready to install are not.
    EXPECT_TRUE (done.lit);
    EXPECT_EQ (done.badge, "PAY ONCE");
    EXPECT_EQ (done.name, "KOPPA");
    // koppa's OPEN opens the install folder, while the downloaded pack's OPEN FOLDER shows the
    // installer.
    EXPECT_EQ (done.primary[0].op, StageOp::openInstallFolder);
    EXPECT_EQ (done.secondary[1].op, StageOp::uninstall);
    EXPECT_FALSE (buildFace (in, "fresh").lit);
    EXPECT_EQ (buildFace (in, "gift").badge, "FREE");
    EXPECT_EQ (buildFace (in, "locked").badge, "PAID");
    EXPECT_EQ (buildFace (in, "quiet-lantern").primary[0].op, StageOp::showInstaller);
    // An unknown id gives an empty face rather than failing.
    EXPECT_TRUE (buildFace (in, "nobody").name.isEmpty());
}

TEST (StageRules, FactsOfPluginsPacksAndThePlan)
{
    auto c = everyRow();
    // koppa is installed at 1.9.0 against a latest of 2.0.0; drosk has an Unknown latest version
    // and is included in the plan but not owned.
    c.entries[0].installed = true;
    c.entries[0].installedVersion = "1.9.0";
    c.entries[0].product.formats = {"aax", "au", "clap", "vst3"};
    c.entries[1].product.latestVersion = "Unknown";
    c.entries[1].included = true;
    c.entries[1].owned = false;

    const auto koppa = buildFace (c.inputs(), "koppa");
    ASSERT_EQ (koppa.facts.size(), 4u);
    EXPECT_EQ (koppa.facts[0], std::make_pair (juce::String ("VERSION"), juce::String ("1.9.0")));
    // Of the four formats listed, only AAX and VST3 are shown.
    EXPECT_EQ (koppa.facts[1].second, "AAX / VST3");
    EXPECT_EQ (koppa.formats, "AAX / VST3");
    EXPECT_EQ (koppa.facts[3].second, "PAY ONCE");

    const auto drosk = buildFace (c.inputs(), "drosk");
    // An Unknown version is shown as an empty fact.
    EXPECT_EQ (drosk.facts[0].second, "");
    EXPECT_EQ (drosk.badge, "ALL-ACCESS");

    const auto pack = buildFace (c.inputs(), "quiet-lantern");
    ASSERT_EQ (pack.facts.size(), 4u);
    EXPECT_EQ (pack.facts[0].first, "SOUNDS");
    EXPECT_EQ (pack.facts[1].first, "CATEGORIES");
    EXPECT_EQ (pack.facts[2].first, "FORMAT");
    EXPECT_EQ (pack.facts[3].first, "LICENCE");

    // A plugin without formats for this system says so; a pack the hub has no facts of gets no plugin rows.
    const auto fresh = buildFace (c.inputs(), "fresh");
    ASSERT_EQ (fresh.facts.size(), 4u);
    // fresh lists no formats, so its FORMATS fact is a dash.
    EXPECT_EQ (fresh.facts[1], std::make_pair (juce::String ("FORMATS"), juce::String ("-")));
    const auto dust = buildFace (c.inputs(), "dust");
    juce::StringArray dustRows;
    for (const auto& fact : dust.facts)
        dustRows.add (fact.first);
    // A pack with no facts keeps only its version and licence rows.
    EXPECT_EQ (dustRows.joinIntoString (","), "VERSION,LICENCE");

    auto plan = buildFace (c.inputs(), planId);
    EXPECT_EQ (plan.status, "NOT SUBSCRIBED");
    EXPECT_EQ (words (plan.primary), "SUBSCRIBE");
    EXPECT_EQ (plan.primary[0].op, StageOp::subscribe);
    // Counts the 14 catalog entries.
    EXPECT_EQ (plan.facts[2].second, "14 PRODUCTS");

    // Active all-access turns the plan ACTIVE and lit, with MANAGE in place of SUBSCRIBE.
    c.subscription.allAccess = true;
    c.subscription.status = "active";
    plan = buildFace (c.inputs(), planId);
    EXPECT_EQ (plan.status, "ACTIVE");
    EXPECT_TRUE (plan.lit);
    EXPECT_EQ (words (plan.primary), "MANAGE");
    EXPECT_EQ (plan.facts[1].second, "ACTIVE");
}

TEST (StageRules, ShelfSuggestionRotatesAndStopsWithASubscription)
{
    auto c = everyRow(); // locked, nourl and gift are not owned; gift is free, so usable
    // Only locked and nourl are candidates, so the index wraps: 7 mod 2 = 1 gives nourl, the same
    // as index 1.
    EXPECT_EQ (storeSuggestion (c.inputs(), 0)->product.id, "locked");
    EXPECT_EQ (storeSuggestion (c.inputs(), 1)->product.id, "nourl");
    EXPECT_EQ (storeSuggestion (c.inputs(), 7)->product.id, "nourl");

    c.subscription.allAccess = true;
    // With all-access there is nothing to suggest.
    EXPECT_EQ (storeSuggestion (c.inputs(), 0), nullptr);
}

TEST (StageRules, ShelfDates)
{
    // Both a plain date and a full timestamp give the day without a leading zero, a month
    // abbreviation and the year.
    EXPECT_EQ (shelfDate ("2025-03-09"), "9 MAR 2025");
    EXPECT_EQ (shelfDate ("2024-12-31T10:00:00Z"), "31 DEC 2024");
    // Month 13, year 0000 and day 32 each give empty text, as does text that is not a date.
    EXPECT_EQ (shelfDate ("2025-13-01"), "");
    EXPECT_EQ (shelfDate ("0000-01-01"), "");
    EXPECT_EQ (shelfDate ("2025-02-32"), "");
    EXPECT_EQ (shelfDate ("soon"), "");
}

TEST (StageRules, ADownloadMovingOnKeepsTheRailSignatureButABarComingOrGoingChangesIt)
{
    auto c = everyRow();
    // The rail's signature before any change, used as the baseline for each comparison.
    const auto shown = railSignature (buildRail (c.inputs(), false));

    c.statuses["varnel"].progress = 0.9; // the running download moves on
    c.statuses["koppa"] = {CardKind::update, -1.0};
    // Progress moving on and koppa's word changing to UPDATE AVAILABLE leave the signature
    // unchanged, because the rows and their heights stay the same.
    EXPECT_EQ (railSignature (buildRail (c.inputs(), false)), shown);

    c.statuses["fresh"] = {CardKind::downloading, 0.0}; // a new bar: rows of another height
    EXPECT_NE (railSignature (buildRail (c.inputs(), false)), shown);

    auto fewer = everyRow();
    fewer.entries.pop_back();
    // Removing the last entry (gift) changes the signature, and so does switching to loading.
    EXPECT_NE (railSignature (buildRail (fewer.inputs(), false)), shown);
    EXPECT_NE (railSignature (buildRail (c.inputs (true), false)),
               railSignature (buildRail (c.inputs(), false)));
}

TEST (StageRules, WhatAGroupWithoutRowsSaysInPlaceOfThem)
{
    struct Case
    {
        const char* name;
        bool loading, failed, storeMode;
        std::vector<const char*> titles;
        const char* count;
        const char* headline;
        StageColour colour;
        const char* detail;
        bool retry;
    };

    // A failure without loading shows a single group, LIBRARY or, in the store, PLUGINS without
    // PLAN, with an amber headline and RETRY. Loading wins over failure and gives the full groups
    // with LOADING... in dim.
    const Case cases[] = {
        {"library, the account owns nothing",
         false,
         false,
         false,
         {"LIBRARY", "SAMPLE PACKS"},
         "0 PRODUCTS",
         "NOTHING INSTALLED YET",
         StageColour::dim,
         "",
         false},
        {"library, loading",
         true,
         false,
         false,
         {"LIBRARY", "SAMPLE PACKS"},
         "",
         "LOADING...",
         StageColour::dim,
         "",
         false},
        {"library, the catalog failed",
         false,
         true,
         false,
         {"LIBRARY"},
         "",
         "COULD NOT LOAD THE CATALOG",
         StageColour::amber,
         "THE PRODUCT CATALOG COULD NOT BE LOADED.",
         true},
        {"library, RETRY under way",
         true,
         true,
         false,
         {"LIBRARY", "SAMPLE PACKS"},
         "",
         "LOADING...",
         StageColour::dim,
         "",
         false},
        {"store, the catalog failed (no plan offered)",
         false,
         true,
         true,
         {"PLUGINS"},
         "",
         "COULD NOT LOAD THE CATALOG",
         StageColour::amber,
         "THE PRODUCT CATALOG COULD NOT BE LOADED.",
         true},
        {"store, loading",
         true,
         false,
         true,
         {"PLUGINS", "PLAN"},
         "",
         "LOADING...",
         StageColour::dim,
         "",
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageCatalog none;
        // An empty catalog, so what is shown is the first group's empty-state text.
        auto inputs = none.inputs (c.loading);
        inputs.catalogFailed = c.failed;
        inputs.catalogMessage = c.failed ? "The product catalog could not be loaded." : "";

        const auto rail = buildRail (inputs, c.storeMode);
        juce::StringArray titles;

        for (const auto& group : rail)
            titles.add (group.title);

        // Builds a juce::StringArray from the expected titles so the two can be compared directly.
        EXPECT_EQ (titles, juce::StringArray (c.titles.data(), (int) c.titles.size()));
        ASSERT_FALSE (rail.empty());
        EXPECT_EQ (rail[0].count, c.count);
        EXPECT_EQ (rail[0].empty.headline, c.headline);
        EXPECT_EQ (rail[0].empty.headlineColour, c.colour);
        EXPECT_EQ (rail[0].empty.detail, c.detail);
        EXPECT_EQ (rail[0].empty.offersRetry, c.retry);
    }
}

TEST (StageRules, TheStageNoticeIsThePagesNoticeBesideItsProductAndNotACatalogFailureTheRailSays)
{
    struct Case
    {
        const char* name;
        bool failed, loading;
        const char* catalogMessage;
        const char* uninstallNotice;
        const char* uninstallProduct;
        const char* notice;
        const char* noticeProduct;
        const char* cacheNotice;
        const char* selected;
        const char* shown;
        bool amber;
    };

    // The cases set this order. An uninstall notice for the selected product comes first, then the
    // page notice if it concerns the selected product or no product, then the cache notice. An
    // account failure message overrides all of these, in amber. A catalog failure is left to the
    // rail, except while loading, when it shows in amber.
    const Case cases[] = {
        {"nothing to say", false, false, "", "", "", "", "", "", "drosk", "", false},
        {"an install's notice beside its product", false, false, "", "", "",
         "NO LINUX INSTALLER FOR THIS PRODUCT YET", "halden", "", "halden",
         "NO LINUX INSTALLER FOR THIS PRODUCT YET", false},
        {"... not beside another one", false, false, "", "", "", "NO LINUX INSTALLER FOR THIS PRODUCT YET",
         "halden", "", "drosk", "", false},
        {"... nor beside the plan", false, false, "", "", "", "DROSK INSTALLED", "drosk", "", planId, "",
         false},
        {"a notice about no product shows beside any", false, false, "", "", "",
         "THE SETTING COULD NOT BE SAVED", "", "", "drosk", "THE SETTING COULD NOT BE SAVED", false},
        {"the uninstall comes first", false, false, "", "DROSK REMOVED", "drosk", "DROSK INSTALLED", "drosk",
         "CLEARED", "drosk", "DROSK REMOVED", false},
        {"another product's uninstall gives way", false, false, "", "KOPPA REMOVED", "koppa",
         "DROSK INSTALLED", "drosk", "", "drosk", "DROSK INSTALLED", false},
        {"the cache notice last", false, false, "", "", "", "", "", "ARTWORK CACHE CLEARED", "drosk",
         "ARTWORK CACHE CLEARED", false},
        {"the account could not be asked", false, false, "Your products could not be loaded.", "", "",
         "DROSK INSTALLED", "drosk", "", "drosk", "Your products could not be loaded.", true},
        {"the catalog failed: the rail says so", true, false, "The product catalog could not be loaded.", "",
         "", "", "", "", "", "", false},
        {"the catalog failed, and an older notice", true, false, "The product catalog could not be loaded.",
         "", "", "THE SETTING COULD NOT BE SAVED", "", "", "", "THE SETTING COULD NOT BE SAVED", false},
        {"RETRY under way: the rail says LOADING...", true, true, "The product catalog could not be loaded.",
         "", "", "", "", "", "", "The product catalog could not be loaded.", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageCatalog none;
        auto inputs = none.inputs (c.loading);
        inputs.catalogFailed = c.failed;
        inputs.catalogMessage = c.catalogMessage;
        inputs.uninstallNotice = c.uninstallNotice;
        inputs.uninstallNoticeProduct = c.uninstallProduct;
        inputs.notice = c.notice;
        inputs.noticeProduct = c.noticeProduct;
        inputs.cacheNotice = c.cacheNotice;

        const auto notice = stageNotice (inputs, c.selected);
        EXPECT_EQ (notice.text, c.shown);
        EXPECT_EQ (notice.amber, c.amber);
    }
}

TEST (StageRules, TheDrawnPictureNamesWhatWasChosen)
{
    auto c = everyRow();
    // Adds a preset, which gives the fourth kind of caption.
    c.add ("midi-kit", "preset", CardKind::idle);

    const struct
    {
        const char* id;
        const char* caption;
    } cases[] = {
        {planId, "// OMBRIX PLAN"},
        {"koppa", "// OMBRIX PLUGIN"},
        {"dust", "// SAMPLE PACK"},
        {"midi-kit", "// OMBRIX PRESET"},
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (buildFace (c.inputs(), expected.id).pictureCaption, expected.caption);
    }
}

TEST (StageRules, AShelfHeadlineEndsClearOfItsCover)
{
    // Each expected pair keeps a 16-pixel gap between the end of the text and the cover. At full
    // height, 530 × 9/20 = 238.5 puts the cover at 530 − 238 = 292. In compact form, 88 × 16/9 ≈
    // 156 puts it at 374. For the narrower tile, 386 × 9/20 ≈ 173.7 puts it at 213.
    const struct
    {
        int width, height, coverX, textRight;
    } cases[] = {
        {530, 176, 292, 276}, // full height: the cover takes 9/20 of the tile
        {530, 88, 374, 358},  // compact: the cover is 16/9 of the height wide
        {386, 176, 213, 197},
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (juce::String (expected.width) + " x " + juce::String (expected.height));
        const auto columns = shelfTileColumns (expected.width, expected.height);
        EXPECT_EQ (columns.coverX, expected.coverX);
        EXPECT_EQ (columns.textRight, expected.textRight);
    }
}

TEST (StageRules, PlateWidthFollowsThePage)
{
    // The width stays 440 for pages of 820 and 1200, is 560 for 1400, reaches 600 at 1600 and
    // stays 600 at 2400.
    const std::pair<int, int> cases[] = {{820, 440}, {1200, 440}, {1400, 560}, {1600, 600}, {2400, 600}};

    for (const auto& [page, plate] : cases)
    {
        SCOPED_TRACE (page);
        EXPECT_EQ (stagePlateWidth (page), plate);
    }
}

TEST (StageRules, APlateNameShrinksThenTakesTwoLinesAndNeverLosesALetter)
{
    // A face 10 pixels wide a letter at size 10 (a space too), growing in step with the size.
    const DisplayMeasure measure = [] (const juce::String& text, float size)
    { return (float) text.length() * size; };

    // Each size is the width divided by the letter count of the line that must fit: KOPPA 400/5 =
    // 80, DRUM FORGE 660/10 = 66, TEXTURES 440/8 = 55. A B C|DEFGH splits into two five-letter
    // halves, giving 310/5 = 62. VELVET alone would allow 440/6 ≈ 73, which is held to 72. An
    // empty name keeps the largest size, 110.
    const struct
    {
        const char* name;
        float width;
        float size;
        const char* lines;
    } cases[] = {
        {"KOPPA", 600.0f, 110.0f, "KOPPA"},                  // fits at the largest size
        {"KOPPA", 400.0f, 80.0f, "KOPPA"},                   // shrinks, still above 72
        {"DRUM FORGE", 660.0f, 66.0f, "DRUM FORGE"},         // one line down to 64
        {"ALL-ACCESS", 440.0f, 44.0f, "ALL-ACCESS"},         // one word: smaller, on one line
        {"VELVET KEYS", 440.0f, 72.0f, "VELVET|KEYS"},       // two lines at 72 beat one line at 40
        {"NIGHT TEXTURES", 440.0f, 55.0f, "NIGHT|TEXTURES"}, // the wider half sets the size
        {"A B C DEFGH", 310.0f, 62.0f, "A B C|DEFGH"},       // broken where the halves balance best
        {"", 440.0f, 110.0f, ""},
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.name);
        // The lines are rejoined with | for the check, so no letter may be dropped or moved.
        const auto fit = fitPlateName (expected.name, expected.width, measure);
        EXPECT_EQ (fit.size, expected.size);
        EXPECT_EQ (fit.lines.joinIntoString ("|"), expected.lines);
    }
}
