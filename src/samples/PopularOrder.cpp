/*
 * Builds a repeatable "popular" order for sample rows. Rows are grouped by their pack text, and
 * each group is sorted by a per-row key, loops ahead of the other forms. That key mixes a hash of
 * the row id with a seed taken from the in-scope packs and their release dates. plan then puts the
 * packs in dealing order: the newest dated pack first, then the oldest or undated ones. deal takes
 * one row from each pack per round. No random source is used, so the same rows and the same pack
 * set always give the same order.
 */
#include "samples/PopularOrder.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace hub::samples::popular
{
namespace
{
constexpr juce::uint64 fnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr juce::uint64 fnvPrime = 0x100000001b3ULL;

bool isLeapYear (int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/** A pack in scope: its lower-cased id and its valid release date (or empty). */
using DatedPack = std::pair<juce::String, juce::String>;

/** A key that orders rows, and the row's position. */
using Keyed = std::pair<juce::uint64, int>;

/** One pack's rows: loops first, then the rest, each by shuffle key. */
struct Group
{
    std::vector<Keyed> loops, others;
};

// Keeps only the first pack for each case-insensitive id, so "Drums" then "drums" gives one entry
// with the first one's date. A release text that is not a valid date becomes an empty date.
std::vector<DatedPack> datedScope (const std::vector<PackRelease>& packsInScope)
{
    std::vector<DatedPack> scope;

    for (const auto& pack : packsInScope)
    {
        const auto key = pack.id.toLowerCase();

        if (std::none_of (scope.begin(), scope.end(), [&] (const auto& p) { return p.first == key; }))
            scope.emplace_back (key, validReleaseDate (pack.releasedAt));
    }

    return scope;
}

/** The seed changes with the set of packs and their dates, and with nothing else. */
juce::uint64 seedOf (const std::vector<DatedPack>& scope)
{
    std::vector<std::string> seedParts;

    // Undated packs add "id:-". Sorting the parts makes the seed independent of input order:
    // {("b",undated),("a",d)} and the reverse both join as "a:d|b:-".
    for (const auto& [id, date] : scope)
        seedParts.push_back ((id + ":" + (date.isEmpty() ? juce::String ("-") : date)).toStdString());

    std::sort (seedParts.begin(), seedParts.end());
    std::string joined;

    for (size_t i = 0; i < seedParts.size(); ++i)
        joined += (i > 0 ? "|" : "") + seedParts[i];

    return fnv1a64 (juce::String::fromUTF8 (joined.c_str(), (int) joined.size()));
}

std::map<juce::String, Group> groupByPack (const std::vector<const Row*>& rows, juce::uint64 seed)
{
    std::map<juce::String, Group> groups;
    // Points into the map. std::map nodes never move on insert, so this pointer stays valid while
    // later packs add groups.
    Group* group = nullptr;
    const juce::String* groupPack = nullptr;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Rows come pack after pack, and a pack's rows share one id text: a look-up only when it changes.
        const auto& pack = rows[i]->pack;

        // The pointer comparison lets rows that share one string buffer skip the text compare.
        // Only a change of pack text costs a map lookup, which creates an empty group the first
        // time. Non-adjacent rows of one pack still end up in the same group.
        if (group == nullptr || (pack.getCharPointer() != groupPack->getCharPointer() && pack != *groupPack))
        {
            group = &groups[pack];
            groupPack = &pack;
        }

        // SplitMix64(FNV-1a(row id) XOR seed): a row's place within its pack changes whenever the
        // seed does, that is, when a pack is added, removed or given another date.
        const auto shuffleKey = splitMix64 (fnv1a64 (rows[i]->id) ^ seed);
        (rows[i]->form == Form::loop ? group->loops : group->others).emplace_back (shuffleKey, (int) i);
    }

    // Equal keys fall back to id order, so the sort result is fully determined. The stored ints
    // are positions in rows.
    const auto byKeyThenId = [&] (const Keyed& a, const Keyed& b)
    {
        if (a.first != b.first)
            return a.first < b.first;

        return rows[(size_t) a.second]->id.compare (rows[(size_t) b.second]->id) < 0;
    };

    for (auto& entry : groups)
    {
        std::sort (entry.second.loops.begin(), entry.second.loops.end(), byKeyThenId);
        std::sort (entry.second.others.begin(), entry.second.others.end(), byKeyThenId);
    }

    return groups;
}

/** Packs newest first (undated last), then dealt alternately from the front and the back, so the newest
    and the oldest lead; packs that have rows but are not in scope follow in id order. */
juce::StringArray packDealingOrder (std::vector<DatedPack> scope, const std::map<juce::String, Group>& groups)
{
    // Dated packs before undated ones, then the later date first (YYYY-MM-DD text sorts like the
    // date), then the id.
    std::sort (scope.begin(), scope.end(),
               [] (const auto& a, const auto& b)
               {
                   if (a.second.isEmpty() != b.second.isEmpty())
                       return b.second.isEmpty();

                   if (a.second != b.second)
                       return a.second > b.second;

                   return a.first < b.first;
               });

    juce::StringArray packOrder;

    // Trace with A newest, B, C oldest dated and D undated: front A, back D, front B, back C gives
    // A, D, B, C. With an odd count the middle pack is added once, from the front.
    for (size_t front = 0, back = scope.size(); front < back;)
    {
        packOrder.add (scope[front++].first);

        if (front < back)
            packOrder.add (scope[--back].first);
    }

    // The map is sorted by id.
    for (const auto& entry : groups)
        if (! packOrder.contains (entry.first))
            packOrder.add (entry.first);

    return packOrder;
}
} // namespace

std::vector<std::vector<int>> plan (const std::vector<const Row*>& rows,
                                    const std::vector<PackRelease>& packsInScope)
{
    const auto scope = datedScope (packsInScope);
    const auto groups = groupByPack (rows, seedOf (scope));
    std::vector<std::vector<int>> sequences;

    // A scope pack with no rows has no group and is skipped here.
    for (const auto& pack : packDealingOrder (scope, groups))
    {
        const auto found = groups.find (pack);

        if (found == groups.end())
            continue;

        std::vector<int> sequence;
        sequence.reserve (found->second.loops.size() + found->second.others.size());

        // A pack's loops come first, then its other rows, each part in shuffle-key order.
        for (const auto* part : {&found->second.loops, &found->second.others})
            for (const auto& entry : *part)
                sequence.push_back (entry.second);

        if (! sequence.empty())
            sequences.push_back (std::move (sequence));
    }

    return sequences;
}

std::vector<const Row*> deal (const std::vector<const Row*>& rows, const std::vector<std::vector<int>>& plan)
{
    std::vector<const Row*> dealt;
    dealt.reserve (rows.size());

    // Round r takes the r-th entry of every sequence that still has one. For plan {{0,1,2},{3}}
    // this deals rows 0, 3, then 1, then 2. The break stops the loop once a round adds nothing,
    // even if plan covers fewer positions than rows holds.
    for (size_t round = 0; dealt.size() < rows.size(); ++round)
    {
        const auto before = dealt.size();

        for (const auto& sequence : plan)
            if (round < sequence.size())
                dealt.push_back (rows[(size_t) sequence[round]]);

        if (dealt.size() == before)
            break;
    }

    return dealt;
}

//==============================================================================
juce::uint64 fnv1a64 (const juce::String& text)
{
    auto hash = fnvOffsetBasis;

    // Walks the UTF-8 form up to its terminating zero. The unsigned char cast keeps bytes above
    // 0x7F from sign-extending into the hash.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (juce::uint64) (unsigned char) *p;
        hash *= fnvPrime;
    }

    return hash;
}

juce::uint64 splitMix64 (juce::uint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

juce::String validReleaseDate (const juce::String& releasedAt)
{
    // Only the first ten characters count, so a text such as "YYYY-MM-DDThh:mm" yields its date
    // part. Shorter text fails the length check.
    const auto date = releasedAt.substring (0, 10);

    if (date.length() != 10 || date[4] != '-' || date[7] != '-')
        return {};

    // Every position except the two dashes must be a digit, so the getIntValue calls below never
    // see a sign or another character.
    for (const auto position : {0, 1, 2, 3, 5, 6, 8, 9})
        if (! juce::CharacterFunctions::isDigit (date[position]))
            return {};

    const auto year = date.substring (0, 4).getIntValue();
    const auto month = date.substring (5, 7).getIntValue();
    const auto day = date.substring (8, 10).getIntValue();
    static constexpr int daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    if (month < 1 || month > 12 || day < 1)
        return {};

    // February gains a day in a leap year: divisible by 4 but not by 100, or divisible by 400. So
    // month 2 day 29 passes only then, and month 4 day 31 always fails.
    const auto lastDay = daysInMonth[month - 1] + (month == 2 && isLeapYear (year) ? 1 : 0);
    return day <= lastDay ? date : juce::String();
}
} // namespace hub::samples::popular
