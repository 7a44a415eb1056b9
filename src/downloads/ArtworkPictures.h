#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture work of the artwork cache that needs neither the network nor the message thread. */
namespace ArtworkPictures
{
/** True when the picture's shape is within 6 % of 16:9; a null picture or one below 1 pixel high counts
    as 16:9 (it gets no backdrop). */
bool isNear16by9 (const juce::Image& picture);

/** The 64 x 36 blurred, darkened backdrop drawn behind a letterboxed picture. */
juce::Image makeBackdrop (const juce::Image& picture);

/** The artwork cache folder: "HubCache/images" under $XDG_CACHE_HOME/Ombrix (~/.cache when unset). */
juce::File cacheFolder();

/** The sum of the sizes of the files directly in the folder. */
juce::int64 sizeOnDisk (const juce::File& folder);

/** Deletes every file directly in the folder; the number actually deleted. */
int deleteFiles (const juce::File& folder);
} // namespace ArtworkPictures
