/*
 * Turns StageInputs into what the product stage shows: the rail of grouped rows, the face of the
 * selected product or plan, page notices, and a few layout sizes. buildRail builds the groups for
 * store or library mode, and resolveSelection picks a row id from them. buildFace and stageNotice
 * then describe that selection. railSignature reduces a rail to a string of its titles, loading
 * flags, empty headlines and row ids. fitPlateName sizes a name through a measure the caller
 * supplies.
 */
#include "catalog/StageRules.h"

#include "core/HubHelpers.h"
#include "platform/PlatformTexts.h"

#include <cmath>

namespace hub
{
namespace
{
// Fallback taglines keyed by product id. stageTagline uses them only when the record's own tagline
// is empty, comparing ids trimmed and without case.
struct Tagline
{
    const char* id;
    const char* text;
};

// Our own one-liners for the plugins whose records may come without one.
constexpr Tagline builtInTaglines[] = {
    {"koppa", "A bank-driven synth with a voice of its own."},
    {"drosk", "Drum tones shaped from the transient up."},
    {"tamber", "Tape colour without the tape."},
    {"varnel", "Space that follows the song."},
    {"brel", "A neural amp that answers the pick."},
    {"lunet", "Soft saturation for every bus."},
};

struct PackFacts
{
    const char* id;
    const char* sounds;
    const char* categories;
    const char* format;
    const char* licence;
};

// Products listed here get these fixed facts on their face in place of version, formats and
// licence.
constexpr PackFacts builtInPackFacts[] = {
    {"quiet-lantern", "420 ONE-SHOTS AND LOOPS", "9", "24-BIT WAV", "ROYALTY FREE"},
    {"tessel", "300 TEXTURES", "6", "24-BIT WAV", "ROYALTY FREE"},
};

constexpr const char* tesselDisplayName = "TESSEL TEXTURES";
constexpr const char* planPictureCaption = "// OMBRIX PLAN";

constexpr const char* catalogNotAvailableStatus = "CATALOG NOT AVAILABLE";
constexpr const char* catalogFailureAdvice =
    "Nothing on this computer was changed: installed plugins and downloaded packs stay as they are. "
    "Check your connection, then press RETRY to ask for the catalog again.";

// Picks the singular word only for exactly one: 1 gives "1 PACK", while 0 gives "0 PACKS".
juce::String countText (size_t n, const char* one, const char* many)
{
    return n == 1 ? juce::String ("1 ") + one : juce::String ((int) n) + " " + many;
}

bool sameId (const juce::String& a, const char* b)
{
    return a.trim().equalsIgnoreCase (b);
}

// Without a status function, every card reads as a default CardStatus.
CardStatus statusOf (const StageInputs& inputs, const ProductEntry& entry)
{
    return inputs.status != nullptr ? inputs.status (entry) : CardStatus{};
}

// The static empty vector lets callers hold a reference even when the inputs carry no entries.
const std::vector<ProductEntry>& entriesOf (const StageInputs& inputs)
{
    static const std::vector<ProductEntry> none;
    return inputs.entries != nullptr ? *inputs.entries : none;
}

// The checks run in order, so a free product says FREE even when owned, and owned beats included.
juce::String licenceWord (const ProductEntry& entry)
{
    if (entry.free)
        return "FREE";

    if (entry.owned)
        return "PAY ONCE";

    return entry.included ? "ALL-ACCESS" : "PAID";
}

// Prefers the installed version only when one is recorded; otherwise it uses the catalog's latest.
juce::String versionOf (const ProductEntry& entry)
{
    if (entry.installed && entry.installedVersion.isNotEmpty())
        return entry.installedVersion;

    return entry.product.latestVersion;
}

bool subscriptionActive (const StageInputs& inputs)
{
    return inputs.subscription.allAccess;
}

RailRowData storeRow (const ProductEntry& entry)
{
    RailRowData row;
    row.id = entry.product.id;
    row.name = stageDisplayName (entry.product);
    row.accentText = entry.product.accent;
    // The word depends only on grantsAccess; whether a product is free goes to the separate tag.
    row.word = entry.grantsAccess() ? "OWNED" : "PAID";
    row.wordColour = entry.grantsAccess() ? StageColour::green : StageColour::dim;
    row.freeTag = isFreeProduct (entry.product);

    // The first store chip wins. Without one, the tagline is used with trailing full stops and
    // spaces removed, e.g. "Tape colour without the tape." becomes "TAPE COLOUR WITHOUT THE TAPE".
    if (! entry.product.storeChips.isEmpty())
        row.secondLine = entry.product.storeChips[0].toUpperCase();
    else
        row.secondLine = stageTagline (entry.product).trimCharactersAtEnd (". ").toUpperCase();

    return row;
}

RailRowData libraryRow (const StageInputs& inputs, const ProductEntry& entry)
{
    const auto plugin = isPlugin (entry.product);
    const auto status = statusOf (inputs, entry);

    RailRowData row;
    row.id = entry.product.id;
    row.name = stageDisplayName (entry.product);
    row.accentText = entry.product.accent;
    row.word = cardStatusText (status, plugin);
    row.wordColour = statusColourOf (status.kind);
    row.freeTag = isFreeProduct (entry.product);

    if (plugin)
        row.secondLine = versionOf (entry);

    // Progress is set only while downloading, clamped to 0..1; other rows keep RailRowData's
    // default.
    if (status.kind == CardKind::downloading)
        row.progress = juce::jlimit (0.0, 1.0, juce::jmax (0.0, status.progress));

    return row;
}

bool showsCatalogFailure (const StageInputs& inputs)
{
    // A refresh under way (RETRY) says LOADING... until its own result is in.
    return inputs.catalogFailed && ! inputs.loading;
}

// The empty text of a group: LOADING... while loading, otherwise the nothing-installed line, with
// no detail.
RailEmptyState emptyState (bool loading)
{
    return {loading ? "LOADING..." : "NOTHING INSTALLED YET", StageColour::dim, {}, false};
}

// One group stands in for the whole rail; its empty state carries the failure headline and the
// catalog message upper-cased.
RailGroupData failedGroup (const juce::String& title, const juce::String& catalogMessage)
{
    RailGroupData group;
    group.title = title;
    group.empty = {catalogFailedHeadline, StageColour::amber, catalogMessage.toUpperCase(), true};
    return group;
}

// Built from the subscription alone. Its INCLUDES count takes every entry marked all-access
// included, owned or not.
FaceRecord planFace (const StageInputs& inputs)
{
    const auto active = subscriptionActive (inputs);

    FaceRecord face;
    face.productId = planId;
    face.status = active ? "ACTIVE" : "NOT SUBSCRIBED";
    face.statusColour = active ? StageColour::green : StageColour::dim;
    face.lit = active;
    face.badge = "PLAN";
    face.name = "ALL-ACCESS";
    face.tagline = planTagline;
    face.pictureCaption = planPictureCaption;
    face.description = inputs.subscriptionText;

    int included = 0;

    for (const auto& entry : entriesOf (inputs))
        if (entry.product.allAccessIncluded)
            ++included;

    face.facts = {{"PLAN", "ALL-ACCESS"},
                  {"STATUS", inputs.subscription.status.toUpperCase()},
                  {"INCLUDES", juce::String (included) + " PRODUCTS"},
                  {"LICENCE", "SUBSCRIPTION"}};
    face.primary.push_back ({active ? "MANAGE" : "SUBSCRIBE", StageOp::subscribe});
    return face;
}

// Used only for entries that grant access. The card kind picks the buttons, and plugins add
// release notes and uninstall when done or updating.
void addOwnedActions (const StageInputs& inputs, const ProductEntry& entry, FaceRecord& face)
{
    using Kind = StageAction::Kind;
    const auto plugin = isPlugin (entry.product);
    const auto kind = statusOf (inputs, entry).kind;
    const auto hasNotes = ! entry.product.releaseNotes.isEmpty();

    const auto addNotesAndUninstall = [&]
    {
        // RELEASE NOTES is always added but enabled only when the product has notes.
        face.secondary.push_back ({"RELEASE NOTES", StageOp::releaseNotes, hasNotes, Kind::secondary});
        const auto mode =
            inputs.uninstallMode != nullptr ? inputs.uninstallMode (entry.product.id) : UninstallMode::none;

        // UNINSTALL appears for any mode other than none and is enabled only when an uninstaller
        // is registered, so manual mode shows it disabled.
        if (mode != UninstallMode::none)
            face.secondary.push_back (
                {"UNINSTALL", StageOp::uninstall, mode == UninstallMode::registered, Kind::danger});
    };

    switch (kind)
    {
        case CardKind::downloading:
        case CardKind::queued:
        case CardKind::paused:
            face.secondary.push_back ({"CANCEL", StageOp::cancel, true, Kind::secondary});
            break;
        case CardKind::installing:
            face.primary.push_back ({"OPEN INSTALLER", StageOp::openInstaller});
            face.secondary.push_back ({"OPEN FOLDER", StageOp::openDownloadsFolder, true, Kind::secondary});
            break;
        // A finished plugin opens its install folder and gets notes and uninstall; other content
        // gets only OPEN FOLDER, bound to showInstaller.
        case CardKind::done:
            if (plugin)
            {
                face.primary.push_back ({"OPEN", StageOp::openInstallFolder});
                addNotesAndUninstall();
            }
            else
            {
                face.primary.push_back ({"OPEN FOLDER", StageOp::showInstaller});
            }
            break;
        case CardKind::update:
            face.primary.push_back ({"UPDATE", StageOp::install});

            if (plugin)
                addNotesAndUninstall();
            break;
        case CardKind::failed:
            face.primary.push_back ({"RETRY", StageOp::install});
            face.secondary.push_back ({"OPEN FOLDER", StageOp::openDownloadsFolder, true, Kind::secondary});
            break;
        // The idle wording depends on type: INSTALL for plugins, DOWNLOAD for anything else.
        case CardKind::idle:
            face.primary.push_back ({plugin ? "INSTALL" : "DOWNLOAD", StageOp::install});
            break;
    }
}

FaceRecord productFace (const StageInputs& inputs, const ProductEntry& entry)
{
    const auto& product = entry.product;
    const auto status = statusOf (inputs, entry);

    FaceRecord face;
    face.productId = product.id;
    face.accentText = product.accent;
    face.status = cardStatusText (status, isPlugin (product));
    face.statusColour = statusColourOf (status.kind);
    // The face is lit only for the done and update kinds.
    face.lit = status.kind == CardKind::done || status.kind == CardKind::update;
    face.badge = licenceWord (entry);
    face.formats = formatsDisplayText (product.formats);
    face.name = stageDisplayName (product);
    face.tagline = stageTagline (product);
    face.pictureCaption = stagePictureCaption (product);
    face.description = product.description;
    face.releaseNotes = product.releaseNotes;

    const PackFacts* pack = nullptr;

    // Every entry is checked without a break, so with duplicate ids the last match wins.
    for (const auto& candidate : builtInPackFacts)
        if (sameId (product.id, candidate.id))
            pack = &candidate;

    if (pack != nullptr)
    {
        face.facts = {{"SOUNDS", pack->sounds},
                      {"CATEGORIES", pack->categories},
                      {"FORMAT", pack->format},
                      {"LICENCE", pack->licence}};
    }
    else
    {
        const auto version = versionOf (entry);
        // A version recorded as "Unknown" shows as an empty value.
        const auto shownVersion = version == "Unknown" ? juce::String() : version;

        // Formats and the architecture are facts of plugins; a pack or other content has neither.
        if (isPlugin (product))
            face.facts = {{"VERSION", shownVersion},
                          {"FORMATS", face.formats.isNotEmpty() ? face.formats : juce::String ("-")},
                          {"ARCHITECTURE", platform::platformTexts().architecture},
                          {"LICENCE", licenceWord (entry)}};
        else
            face.facts = {{"VERSION", shownVersion}, {"LICENCE", licenceWord (entry)}};
    }

    // Without a usable purchase URL, BUY stays but is disabled, and no PRODUCT PAGE is added.
    const auto purchasable = hasUsableUrl (product.purchaseURL);

    if (entry.grantsAccess())
        addOwnedActions (inputs, entry, face);
    else
        face.primary.push_back ({"BUY", StageOp::purchase, purchasable});

    // PRODUCT PAGE is added for owned products too, reusing the purchase operation.
    if (purchasable)
        face.secondary.push_back ({"PRODUCT PAGE", StageOp::purchase, true, StageAction::Kind::secondary});

    return face;
}
} // namespace

StageColour statusColourOf (CardKind kind)
{
    switch (kind)
    {
        case CardKind::downloading:
            return StageColour::product;
        case CardKind::paused:
            return StageColour::amber;
        case CardKind::done:
            return StageColour::green;
        case CardKind::update:
            return StageColour::accent;
        case CardKind::failed:
            return StageColour::red;
        case CardKind::queued:
        case CardKind::installing:
        case CardKind::idle:
            return StageColour::dim;
    }

    // Reached only for a value outside the listed kinds.
    return StageColour::dim;
}

juce::String stageDisplayName (const CatalogProduct& product)
{
    // This one product takes its name from a fixed text instead of the record.
    if (sameId (product.id, "tessel"))
        return tesselDisplayName;

    auto name = product.name;

    // The seven-character prefix, matched without case, is cut off before upper-casing; a shorter
    // name cannot match and stays whole.
    if (name.substring (0, 7).equalsIgnoreCase ("Ombrix "))
        name = name.substring (7);

    return name.toUpperCase();
}

// Tries the record's tagline first, then the built-in one, then the description's first sentence,
// then a wording from the product type.
juce::String stageTagline (const CatalogProduct& product)
{
    if (product.tagline.isNotEmpty())
        return product.tagline;

    for (const auto& line : builtInTaglines)
        if (sameId (product.id, line.id))
            return line.text;

    const auto& text = product.description;

    // A sentence ends only at ., ! or ? followed by whitespace, and the mark is kept before "...":
    // "Ready? Go" gives "Ready?...". A mark in the last position never matches, since the loop
    // stops one short.
    for (int i = 0; i + 1 < text.length(); ++i)
    {
        const auto c = text[i];

        if ((c == '.' || c == '!' || c == '?') && juce::CharacterFunctions::isWhitespace (text[i + 1]))
            return text.substring (0, i + 1) + "...";
    }

    if (isPlugin (product))
        return "Ombrix plugin";

    // Types other than plugin or pack are appended as written, without case change.
    return product.type == "pack" ? "Ombrix sample pack" : "Ombrix " + product.type;
}

juce::String stagePictureCaption (const CatalogProduct& product)
{
    if (isPlugin (product))
        return "// OMBRIX PLUGIN";

    // Unlike stageTagline, the caption upper-cases the type.
    return product.type == "pack" ? "// SAMPLE PACK" : "// OMBRIX " + product.type.toUpperCase();
}

std::vector<RailGroupData> buildRail (const StageInputs& inputs, bool storeMode)
{
    std::vector<RailGroupData> rail;
    const auto& entries = entriesOf (inputs);

    // A failed catalog replaces the whole rail with one group, except while a refresh is under
    // way.
    if (showsCatalogFailure (inputs))
        return {failedGroup (storeMode ? "PLUGINS" : "LIBRARY", inputs.catalogMessage)};

    if (storeMode)
    {
        // Groups start with their loading flag and matching empty state; the count is filled only
        // after loading.
        RailGroupData plugins{"PLUGINS", {}, inputs.loading, {}, emptyState (inputs.loading)};
        RailGroupData packs{"SAMPLE PACKS", {}, inputs.loading, {}, emptyState (inputs.loading)};

        // Store mode lists every entry, owned or not; anything that is not a plugin goes to packs.
        for (const auto& entry : entries)
            (isPlugin (entry.product) ? plugins : packs).rows.push_back (storeRow (entry));

        // The plugin count always says ITEMS, even for one.
        if (! inputs.loading)
            plugins.count = juce::String ((int) plugins.rows.size()) + " ITEMS";

        rail.push_back (std::move (plugins));

        // The packs group is left out entirely when empty, while the plugins group is always
        // shown.
        if (! packs.rows.empty())
        {
            packs.count = countText (packs.rows.size(), "PACK", "PACKS");
            rail.push_back (std::move (packs));
        }

        // The plan group always comes last, with its single fixed row.
        const auto active = subscriptionActive (inputs);
        RailRowData plan;
        plan.id = planId;
        plan.name = "ALL-ACCESS";
        plan.secondLine = "EVERY PLUGIN, EVERY PACK";
        plan.accentText = "81E3FF";
        plan.word = active ? "ACTIVE" : "PLAN";
        plan.wordColour = active ? StageColour::green : StageColour::dim;
        rail.push_back ({"PLAN", "1 PLAN", false, {plan}});
        return rail;
    }

    RailGroupData library{"LIBRARY", {}, inputs.loading, {}, emptyState (inputs.loading)};
    RailGroupData packs{"SAMPLE PACKS", {}, inputs.loading, {}, emptyState (inputs.loading)};

    // The library lists only entries that grant access, split the same way as the store.
    for (const auto& entry : entries)
        if (entry.grantsAccess())
            (isPlugin (entry.product) ? library : packs).rows.push_back (libraryRow (inputs, entry));

    if (! inputs.loading)
        library.count = countText (library.rows.size(), "PRODUCT", "PRODUCTS");

    // Unlike the library count, the pack count is set while loading too, so it reads "0 PACKS"
    // until entries arrive.
    packs.count = countText (packs.rows.size(), "PACK", "PACKS");
    rail.push_back (std::move (library));
    rail.push_back (std::move (packs));
    return rail;
}

// Covers titles, loading flags, empty headlines, row ids and whether a row shows progress, but not
// names, words or progress values, so a progress change alone leaves it equal. A loading LIBRARY
// group with no rows gives "LIBRARY|L|LOADING...|;".
juce::String railSignature (const std::vector<RailGroupData>& rail)
{
    juce::String signature;

    for (const auto& group : rail)
    {
        signature << group.title << '|' << (group.loading ? "L" : "") << '|' << group.empty.headline << '|';

        for (const auto& row : group.rows)
            signature << row.id << (row.progress >= 0.0 ? "+" : "") << ',';

        signature << ';';
    }

    return signature;
}

// Keeps the selection while any row has that id, otherwise falls back to the first row; an empty
// rail gives an empty id.
juce::String resolveSelection (const std::vector<RailGroupData>& rail, const juce::String& selected)
{
    juce::String first;

    for (const auto& group : rail)
        for (const auto& row : group.rows)
        {
            if (row.id == selected)
                return selected;

            if (first.isEmpty())
                first = row.id;
        }

    return first;
}

PageNotice stageNotice (const StageInputs& inputs, const juce::String& selectedId)
{
    // While the failure is shown its message is already on the face, so it is left out of the page
    // notice.
    const auto catalogMessage = showsCatalogFailure (inputs) ? juce::String() : inputs.catalogMessage;
    // A notice tied to a product shows only while that product is selected; untied notices always
    // show.
    const auto shownBeside = [&selectedId] (const juce::String& text, const juce::String& productId)
    { return productId.isEmpty() || productId == selectedId ? text : juce::String(); };

    return pageNotice (catalogMessage, shownBeside (inputs.uninstallNotice, inputs.uninstallNoticeProduct),
                       shownBeside (inputs.notice, inputs.noticeProduct), inputs.cacheNotice);
}

FaceRecord buildFace (const StageInputs& inputs, const juce::String& selectedId)
{
    // The plan id is checked before entries, so a product with the same id would never be reached.
    if (selectedId == planId)
        return planFace (inputs);

    for (const auto& entry : entriesOf (inputs))
        if (entry.product.id == selectedId)
            return productFace (inputs, entry);

    // An id that is not found yields a default face.
    return {};
}

FaceRecord catalogFailureFace (const StageInputs& inputs, bool storeMode)
{
    // Returns an empty face unless the failure is currently shown, using the same test as
    // buildRail.
    if (! showsCatalogFailure (inputs))
        return {};

    FaceRecord face;
    face.status = catalogNotAvailableStatus;
    face.statusColour = StageColour::amber;
    face.name = storeMode ? "STORE" : "LIBRARY";
    face.tagline = inputs.catalogMessage;
    face.description = catalogFailureAdvice;
    return face;
}

const ProductEntry* storeSuggestion (const StageInputs& inputs, int rotation)
{
    // No suggestion is made while the all-access plan is active.
    if (subscriptionActive (inputs))
        return nullptr;

    std::vector<const ProductEntry*> candidates;

    // Candidates are entries without access that have a picture or scene URL, kept in entry order.
    for (const auto& entry : entriesOf (inputs))
        if (! entry.grantsAccess() &&
            (entry.product.imageURL.isNotEmpty() || entry.product.sceneURL.isNotEmpty()))
            candidates.push_back (&entry);

    if (candidates.empty())
        return nullptr;

    // Negative rotations count as 0; otherwise the index wraps, so 3 candidates and rotation 4
    // give the second one.
    return candidates[(size_t) juce::jmax (0, rotation) % candidates.size()];
}

juce::String shelfDate (const juce::String& published)
{
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Only the first ten characters are read, so a YYYY-MM-DD text followed by a time still
    // parses.
    const auto parts = juce::StringArray::fromTokens (published.trim().substring (0, 10), "-", {});

    // Exactly three non-empty, all-digit parts are required; anything else gives an empty text.
    if (parts.size() != 3 || ! parts[0].containsOnly ("0123456789") ||
        ! parts[1].containsOnly ("0123456789") || ! parts[2].containsOnly ("0123456789") ||
        parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return {};

    const auto year = parts[0].getIntValue(), month = parts[1].getIntValue(), day = parts[2].getIntValue();

    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return {};

    // Numbers go through getIntValue, so a day "05" is shown as 5, with no leading zero.
    return juce::String (day) + " " + months[month - 1] + " " + juce::String (year);
}

int stagePlateWidth (int pageWidth)
{
    // Widths past 1440 add nothing. 840 is taken off and the rest clamped to 440..600, so 1440
    // gives 600, 1300 gives 460 and 1200 gives 440.
    const auto stageWidth = juce::jmin (pageWidth, 1440);
    return juce::jlimit (440, 600, stageWidth - 840);
}

ShelfTileColumns shelfTileColumns (int tileWidth, int tileHeight)
{
    // The cover takes at most 9/20 of the width and at most a 16:9 box of the height. A 400 by 120
    // tile gives min(180, 213) = 180, so the cover starts at 220 and the text ends shelfTextGap
    // before it.
    const auto coverWidth = juce::jmin (tileWidth * 9 / 20, tileHeight * 16 / 9);
    const auto coverX = tileWidth - coverWidth;
    return {coverX, coverX - shelfTextGap};
}

namespace
{
/** The largest whole size up to largest at which every line fits the width; 1 when none does. */
float largestFittingSize (const juce::StringArray& lines, float largest, float width,
                          const DisplayMeasure& measure)
{
    const auto widestAt = [&] (float size)
    {
        auto widest = 0.0f;

        for (const auto& line : lines)
            widest = juce::jmax (widest, measure (line, size));

        return widest;
    };

    // If the largest size already fits, no further measuring is needed.
    const auto natural = widestAt (largest);

    if (natural <= width)
        return largest;

    // Widths grow about in step with the size: start from that estimate, then walk down until it fits.
    auto size = juce::jmin (largest, std::floor (largest * width / natural));

    // Each step is one whole point: largest 40, natural width 200 and room 150 start at floor(30)
    // and step down from there.
    while (size > 1.0f && widestAt (size) > width)
        size -= 1.0f;

    return juce::jmax (1.0f, size);
}

/** The name split at the space that makes its wider half narrowest; empty when it has no inner space. */
juce::StringArray balancedTwoLines (const juce::String& name, const DisplayMeasure& measure)
{
    juce::StringArray best;
    auto bestWidth = 0.0f;

    // Tries every space in turn; a split that leaves one side empty after trimming, as a leading,
    // trailing or doubled space does, is skipped.
    for (int i = name.indexOfChar (' '); i >= 0; i = name.indexOfChar (i + 1, ' '))
    {
        const auto first = name.substring (0, i).trim(), second = name.substring (i + 1).trim();

        if (first.isEmpty() || second.isEmpty())
            continue;

        // Both halves are measured at the two-line largest size, so every split is compared on the
        // same scale.
        const auto width =
            juce::jmax (measure (first, plateNameTwoLineLargest), measure (second, plateNameTwoLineLargest));

        // Only a strictly narrower split replaces the best, so on a tie the earlier space wins.
        if (best.isEmpty() || width < bestWidth)
        {
            best = juce::StringArray{first, second};
            bestWidth = width;
        }
    }

    return best;
}
} // namespace

PlateNameFit fitPlateName (const juce::String& name, float width, const DisplayMeasure& measure)
{
    // With nothing to fit or no room, the name is returned whole at the largest size without
    // measuring.
    if (name.isEmpty() || width <= 0.0f)
        return {plateNameLargest, juce::StringArray{name}};

    const PlateNameFit oneLine{largestFittingSize ({name}, plateNameLargest, width, measure),
                               juce::StringArray{name}};

    // A name a little smaller on one line reads better than one broken for a point or two.
    if (oneLine.size >= plateNameOneLineFloor)
        return oneLine;

    const auto halves = balancedTwoLines (name, measure);

    // A name without an inner space stays on one line, however small.
    if (halves.isEmpty())
        return oneLine;

    const PlateNameFit twoLines{largestFittingSize (halves, plateNameTwoLineLargest, width, measure), halves};
    // Two lines are used only when they allow a strictly larger size than one line.
    return twoLines.size > oneLine.size ? twoLines : oneLine;
}
} // namespace hub
