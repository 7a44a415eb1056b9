#pragma once

#include "core/PictureSize.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace hub
{
/** Pictures from the network are decoded only after their declared size has been read from the header and
    found sane, so that a small file declaring huge dimensions cannot make the decoder allocate gigabytes. */
namespace PictureGuard
{
constexpr int maximumSide = 8192;

/** The width and height a PNG or JPEG header declares; nothing when the bytes are neither or the header is
    cut short or damaged. */
std::optional<juce::Rectangle<int>> declaredSize (const void* data, size_t size);

/** Why a picture is refused before decoding ("not a PNG or JPEG picture", "declares 60000 x 60000"), or
    empty when it may be decoded. */
juce::String refusal (const void* data, size_t size);

/** The picture, decoded only when its header passes, at decodedSizeFor (its size, drawnAtMost); an invalid
    image otherwise or when it does not decode. */
juce::Image decode (const juce::MemoryBlock& bytes, PictureSize drawnAtMost = PictureSize::whole());

/** Reads a cached picture file whole and decodes it through the same check. */
juce::Image decodeFile (const juce::File& file, PictureSize drawnAtMost = PictureSize::whole());

/** The cache file name of a picture address: the first 32 hex digits of the address's SHA-256, a dot and
    the address's extension ("img" when it has none or an odd one). Only hex digits, one dot and at most
    four lower-case letters or digits, so no address can name a file outside the cache folder. */
juce::String cacheFileName (const juce::String& address);
} // namespace PictureGuard
} // namespace hub
