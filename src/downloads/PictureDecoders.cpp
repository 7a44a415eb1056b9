#include "downloads/PictureDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace hub::PictureDecoders
{
namespace
{
/** Copies straight BGRA rows into a premultiplied ARGB image. */
juce::Image imageFromBgra (const juce::uint8* pixels, int width, int height, size_t stride)
{
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = pixels + (size_t) y * stride;

        for (int x = 0; x < width; ++x)
        {
            const auto* p = row + (size_t) x * 4;
            auto* target = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            target->setARGB (p[3], p[2], p[1], p[0]);
            target->premultiply();
        }
    }

    return image;
}

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit (j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*> (info->err);
    std::longjmp (failure->jump, 1);
}

/** Counts the decoder's warnings (a cut or damaged stream) without printing them. */
void jpegQuiet (j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}
void jpegQuietOutput (j_common_ptr) {}
} // namespace

juce::Image decodePng (const void* data, size_t size)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    png.format = PNG_FORMAT_BGRA;
    const auto stride = (size_t) PNG_IMAGE_ROW_STRIDE (png);
    juce::HeapBlock<juce::uint8> pixels (stride * png.height);

    if (png_image_finish_read (&png, nullptr, pixels.get(), (png_int_32) stride, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    return imageFromBgra (pixels.get(), (int) png.width, (int) png.height, stride);
}

juce::Image decodeJpeg (const void* data, size_t size)
{
    // Everything the error jump returns to lives behind this pointer, which is never changed after setjmp:
    // locals changed between setjmp and longjmp would be indeterminate afterwards.
    struct Job
    {
        jpeg_decompress_struct info{};
        JpegFailure failure{};
        juce::HeapBlock<juce::uint8> pixels;
        size_t stride = 0;
        bool created = false;
    };

    const auto job = std::make_unique<Job>();
    job->info.err = jpeg_std_error (&job->failure.manager);
    job->failure.manager.error_exit = jpegErrorExit;
    job->failure.manager.emit_message = jpegQuiet;
    job->failure.manager.output_message = jpegQuietOutput;

    if (setjmp (job->failure.jump) != 0)
    {
        if (job->created)
            jpeg_destroy_decompress (&job->info);

        return {};
    }

    jpeg_create_decompress (&job->info);
    job->created = true;
    jpeg_mem_src (&job->info, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&job->info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress (&job->info);
        return {};
    }

    job->info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress (&job->info);
    job->stride = (size_t) job->info.output_width * 4;
    job->pixels.allocate (job->stride * job->info.output_height, false);

    while (job->info.output_scanline < job->info.output_height)
    {
        JSAMPROW row = job->pixels.get() + (size_t) job->info.output_scanline * job->stride;
        jpeg_read_scanlines (&job->info, &row, 1);
    }

    jpeg_finish_decompress (&job->info);

    // A stream cut short or damaged decodes with grey where the data was missing: not a picture to show.
    if (job->failure.manager.num_warnings > 0)
    {
        jpeg_destroy_decompress (&job->info);
        return {};
    }

    const auto width = (int) job->info.output_width, height = (int) job->info.output_height;
    jpeg_destroy_decompress (&job->info);
    return imageFromBgra (job->pixels.get(), width, height, job->stride);
}
} // namespace hub::PictureDecoders
