/*
 * Turns a failure text from the archive reader or the sample service into an English sentence a
 * person can act on. Empty text and text that already reads as a sentence pass through unchanged.
 * Otherwise the log's phrases are tested in a fixed order and the first match picks the sentence.
 * Anything unmatched gets the general connection advice. The order matters because the broad
 * archive list at the end also contains "arsiv", which would swallow the more specific archive
 * phrases tested before it.
 */
#include "samples/SampleErrors.h"

namespace hub::samples
{
namespace
{
// Only the first and last characters are checked. The empty case never reaches here, because the
// caller tests for it first.
bool isPersonsSentence (const juce::String& text)
{
    return juce::CharacterFunctions::isUpperCase (text[0]) && text.endsWithChar ('.');
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

/** "(416)" or "(403: ...)" after a word of the server's answer: the HTTP status, if any. */
juce::String httpStatusOf (const juce::String& failure)
{
    // Worked example: "... (416)" gives "416)", then "416", then " (HTTP 416)". The text "(403:
    // denied)" gives "403". Digit runs of any length other than three, such as "(12)" or "(4160)",
    // add nothing.
    const auto afterBracket = failure.fromLastOccurrenceOf ("(", false, false);
    const auto digits = afterBracket.initialSectionContainingOnly ("0123456789");
    return digits.length() == 3 ? " (HTTP " + digits + ")" : juce::String();
}
} // namespace

juce::String sampleErrorForPerson (const juce::String& failure)
{
    if (failure.isEmpty() || isPersonsSentence (failure))
        return failure;

    // The server's answers to the ranges and the download address.
    if (containsAny (failure, {"menzil", "indirme adresi alinamadi", " bayt istendi"}))
        return "The server did not send this sample" + httpStatusOf (failure) +
               ". Check your connection and try again.";

    // This check comes before the generic connection fallback, so a pack with no published
    // download reads as its own case and not as a network failure.
    if (failure.contains ("yetkili indirme adresi yayinlanmamis"))
        return "This pack has no download published yet. Try again later.";

    // This must stay ahead of the archive list, since "arsivinde" contains "arsiv" and would
    // otherwise be reported as a damaged archive.
    if (failure.contains ("pack arsivinde yok"))
        return "This sample is not in the pack's archive.";

    // This computer's side: the folders and names the sample is written to.
    if (containsAny (failure, {"klasor", "onizleme", "dosya adi gecersiz", "yazilamadi", "yerine konamadi"}))
        return "The sample could not be saved on this computer. Check the free space and the folder's "
               "rights.";

    if (failure.contains (" bayt, sinir "))
        return "This sample is larger than the hub takes out of an archive.";

    if (failure.contains ("numarali yontemle sikistirilmis"))
        return "This sample is packed in a way the hub cannot unpack.";

    if (failure.contains ("could not be kept"))
        return "The sample could not be saved on this computer. Check the free space and the folder's "
               "rights.";

    // This is a prefix test, not a substring test. Like the check above, it has to precede the
    // archive list, whose "arsiv" also matches it.
    if (failure.startsWith ("arsiv acilamadi"))
        return "The pack's archive could not be opened.";

    // Everything the archive reader says about the archive's records.
    if (containsAny (failure,
                     {"arsiv", "merkezi dizin", "zip64", "yerel baslik", "girdi boyutlari", "sikistirma",
                      "EOCD", "deflate", "CRC", "bayt bekleniyordu", "acici", "archive", "member"}))
        return "The pack's archive is damaged, so this sample cannot be taken out of it.";

    // Reached by any failure that none of the phrases recognise.
    return "This sample could not be fetched. Check your connection and try again.";
}
} // namespace hub::samples
