/*
 * Checks that sampleErrorForPerson turns the raw failure texts raised while fetching and unpacking
 * samples into English sentences for a person. Each case pairs a raw text with the exact sentence
 * expected, and the loop compares them one by one.
 */
#include "samples/SampleErrors.h"

#include <gtest/gtest.h>

namespace hub::samples
{
TEST (SampleErrors, aPersonReadsEveryFailureInEnglish)
{
    // An HTTP status in brackets is carried into the sentence (416, 200, 503), and a text without
    // one gets the same sentence without a number. The several archive faults share one
    // damaged-archive sentence, an unrecognised English transport error gets the generic fetch
    // sentence, and a sentence that is already readable, like the empty text, comes back
    // unchanged.
    const struct
    {
        const char* failure;
        const char* shown;
    } cases[] = {
        {"sunucu menzil istegini karsilamadi (416)",
         "The server did not send this sample (HTTP 416). Check your connection and try again."},
        {"sunucu menzil istegini karsilamadi (200)",
         "The server did not send this sample (HTTP 200). Check your connection and try again."},
        {"menzil istegine gecerli bir cevap gelmedi",
         "The server did not send this sample. Check your connection and try again."},
        {"indirme adresi alinamadi (503: down)",
         "The server did not send this sample (HTTP 503). Check your connection and try again."},
        {"odd-corners icin yetkili indirme adresi yayinlanmamis",
         "This pack has no download published yet. Try again later."},
        {"Kit/Kick.wav pack arsivinde yok", "This sample is not in the pack's archive."},
        {"arsiv acilamadi: /tmp/x.zip", "The pack's archive could not be opened."},
        {"arsivin sonu bulunamadi: EOCD imzasi son 100 baytta yok",
         "The pack's archive is damaged, so this sample cannot be taken out of it."},
        {"Kit/Kick.wav: CRC uyusmadi (arsiv 0x1, cikan 0x2)",
         "The pack's archive is damaged, so this sample cannot be taken out of it."},
        {"deflate verisi bozuk: Kit/Kick.wav",
         "The pack's archive is damaged, so this sample cannot be taken out of it."},
        {"Kit/Kick.wav: 900000000 bayt, sinir 536870912 bayt",
         "This sample is larger than the hub takes out of an archive."},
        {"bu girdi 14 numarali yontemle sikistirilmis: Kit/Kick.wav",
         "This sample is packed in a way the hub cannot unpack."},
        {"onizleme klasoru olusturulamadi",
         "The sample could not be saved on this computer. Check the free space and the folder's rights."},
        {"Couldn't connect to server",
         "This sample could not be fetched. Check your connection and try again."},
        // A person's sentence stays as it is.
        {"Sign in again to download this sample.", "Sign in again to download this sample."},
        {"", ""},
    };

    // Streaming the raw text after the check names the failing case in the report, since the table
    // has no names of its own.
    for (const auto& c : cases)
        EXPECT_EQ (sampleErrorForPerson (c.failure), c.shown) << c.failure;
}
} // namespace hub::samples
