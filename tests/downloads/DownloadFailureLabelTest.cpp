/*
 * Checks that failureLabel turns each downloader error message into the short upper-case label
 * shown to the user. Empty and cancelled errors yield no label.
 */
#include "downloads/DownloadFailureLabel.h"

#include <gtest/gtest.h>

namespace hub
{
namespace
{
TEST (DownloadFailureLabel, mapsDownloaderErrorsToLabels)
{
    // Messages are matched by their wording, so connection, write, incomplete and oversize errors
    // each get their own label. Anything unrecognised gets TRY AGAIN IN A MOMENT.
    const struct
    {
        const char* error;
        const char* label;
    } cases[] = {
        {"", ""},
        {"Download cancelled.", ""},
        {"Download interrupted. Check your connection.", "OMBRIX SERVICES COULD NOT BE REACHED"},
        {"Couldn't reach the download server. Check your connection.",
         "OMBRIX SERVICES COULD NOT BE REACHED"},
        {"Couldn't write to /x/y.part", "COULD NOT WRITE TO YOUR DOWNLOADS FOLDER"},
        {"Disk write failed", "COULD NOT WRITE TO YOUR DOWNLOADS FOLDER"},
        {"Download incomplete (1 of 2). Retry to resume.", "THE DOWNLOAD DID NOT FINISH"},
        {"Download too large: the file is bigger than 1 GB.", "THE FILE IS LARGER THAN ANY INSTALLER"},
        {"Something odd", "TRY AGAIN IN A MOMENT"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        EXPECT_EQ (failureLabel (c.error), c.label);
    }
}
} // namespace
} // namespace hub
