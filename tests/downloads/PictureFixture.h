#pragma once

#include "support/LocalService.h"

#include <juce_graphics/juce_graphics.h>

#if ! JUCE_WINDOWS
#include <sys/resource.h>
#endif

namespace hub::test
{
/** Pictures in memory and on the local service, for the artwork and scene cache tests. */
inline juce::MemoryBlock encodedPicture (int width, int height, juce::Colour colour, bool jpeg = false)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;

    if (jpeg)
        juce::JPEGImageFormat().writeImageToStream (image, out);
    else
        juce::PNGImageFormat().writeImageToStream (image, out);

    return out.getMemoryBlock();
}

/** A real 4 x 4 PNG whose header declares other dimensions: a decompression bomb's header. */
inline juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    auto bytes = encodedPicture (4, 4, juce::Colours::orange);
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    for (int i = 0; i < 4; ++i)
    {
        data[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
        data[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
    }

    return bytes;
}

/** The process's peak resident memory in KiB. */
#if JUCE_WINDOWS
long peakResidentKiB(); // the peak working set, from the process's memory counters
#else
inline long peakResidentKiB()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

/** A local-service test that can put files of its own on the service (under a folder of its own in the
    service's file tree, removed afterwards). */
class PictureServiceTest : public LocalServiceTest
{
protected:
    ~PictureServiceTest() override { servedFolder().deleteRecursively(); }

    juce::File servedFolder() const
    {
        return service.dataFolder()
            .getChildFile ("files")
            .getChildFile ("picture-tests")
            .getChildFile (unique);
    }

    /** Serves the bytes at a path of this test; returns the address. A later call for the same name
        replaces the file with a newer modification time, so its entity tag changes. */
    juce::String serve (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = servedFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto previous = file.existsAsFile() ? file.getLastModificationTime() : juce::Time();
        file.replaceWithData (bytes.getData(), bytes.getSize());

        if (previous != juce::Time())
            file.setLastModificationTime (previous + juce::RelativeTime::seconds (10));

        return service.fileUrl ("picture-tests/" + unique + "/" + name);
    }

    juce::String pathOf (const juce::String& name) const
    {
        return "/files/picture-tests/" + unique + "/" + name;
    }

    TemporaryFolder cacheRoot;
    const juce::String unique = juce::Uuid().toDashedString();
};
} // namespace hub::test
