#include "downloads/PictureDecoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace hub::PictureDecoders
{
namespace
{
/** Takes straight BGRA rows of the source, top to bottom, and averages them down into a premultiplied
    ARGB image of the target size. Each source pixel falls into exactly one target pixel (a box filter),
    which is plenty for a picture drawn smaller still with high-quality resampling. Only the target image
    and one row of sums are held. */
class RowShrinker final
{
public:
    RowShrinker (int sourceWidth, int sourceHeight, juce::Rectangle<int> target)
        : sourceW (sourceWidth)
        , sourceH (sourceHeight)
        , image (juce::Image::ARGB, target.getWidth(), target.getHeight(), false, juce::SoftwareImageType())
        , columnOf ((size_t) sourceWidth)
        , sums ((size_t) target.getWidth() * 4)
        , counts ((size_t) target.getWidth())
    {
        for (int x = 0; x < sourceW; ++x)
            columnOf[(size_t) x] = (int) ((juce::int64) x * image.getWidth() / sourceW);
    }

    void addRow (const juce::uint8* bgra)
    {
        const auto targetRow = (int) ((juce::int64) sourceRow++ * image.getHeight() / sourceH);

        if (targetRow != pendingRow)
        {
            flush();
            pendingRow = targetRow;
        }

        for (int x = 0; x < sourceW; ++x)
        {
            const auto* p = bgra + (size_t) x * 4;
            juce::PixelARGB pixel (p[3], p[2], p[1], p[0]);
            pixel.premultiply();
            auto* sum = sums.data() + (size_t) columnOf[(size_t) x] * 4;
            sum[0] += pixel.getAlpha();
            sum[1] += pixel.getRed();
            sum[2] += pixel.getGreen();
            sum[3] += pixel.getBlue();
            ++counts[(size_t) columnOf[(size_t) x]];
        }
    }

    /** The image, once every source row was added; invalid when rows are missing. */
    juce::Image finish()
    {
        if (sourceRow != sourceH)
            return {};

        flush();
        return image;
    }

private:
    void flush()
    {
        if (pendingRow < 0)
            return;

        const juce::Image::BitmapData out (image, 0, pendingRow, image.getWidth(), 1,
                                           juce::Image::BitmapData::writeOnly);

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto n = juce::jmax ((juce::uint64) 1, counts[(size_t) x]);
            const auto* sum = sums.data() + (size_t) x * 4;
            const auto average = [n] (juce::uint64 total) { return (juce::uint8) ((total + n / 2) / n); };
            auto* target = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, 0));
            target->setARGB (average (sum[0]), average (sum[1]), average (sum[2]), average (sum[3]));
        }

        std::fill (sums.begin(), sums.end(), 0);
        std::fill (counts.begin(), counts.end(), 0);
        pendingRow = -1;
    }

    int sourceW, sourceH, sourceRow = 0, pendingRow = -1;
    juce::Image image;
    std::vector<int> columnOf;
    std::vector<juce::uint64> sums, counts;
};

//==============================================================================
/** Everything a PNG decode needs past the error jump: it lives behind one pointer that is never changed
    after setjmp, and its destructor frees the decoder whichever way the decode ends. */
struct PngJob
{
    const juce::uint8* data = nullptr;
    size_t size = 0, position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<juce::uint8> row, whole;
    std::vector<png_bytep> rows;
    std::optional<RowShrinker> shrinker;

    ~PngJob()
    {
        if (png != nullptr)
            png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

void pngReadFromMemory (png_structp png, png_bytep destination, png_size_t count)
{
    auto* job = static_cast<PngJob*> (png_get_io_ptr (png));

    if (count > job->size - job->position)
        png_error (png, "cut short");

    std::memcpy (destination, job->data + job->position, count);
    job->position += count;
}

[[noreturn]] void pngFail (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void pngQuiet (png_structp, png_const_charp) {}

//==============================================================================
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

/** The largest reduction libjpeg can do while decoding (1/8, 1/4, 1/2) that still leaves the picture at
    least as large as the target. */
unsigned int jpegReduction (int width, int height, juce::Rectangle<int> target)
{
    for (const unsigned int denominator : {8u, 4u, 2u})
    {
        const auto reducedW = (int) ((width + (int) denominator - 1) / (int) denominator);
        const auto reducedH = (int) ((height + (int) denominator - 1) / (int) denominator);

        if (reducedW >= target.getWidth() && reducedH >= target.getHeight())
            return denominator;
    }

    return 1;
}
} // namespace

juce::Image decodePng (const void* data, size_t size, PictureSize drawnAtMost)
{
    const auto job = std::make_unique<PngJob>();
    job->data = static_cast<const juce::uint8*> (data);
    job->size = size;
    job->png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);

    if (job->png == nullptr || (job->info = png_create_info_struct (job->png)) == nullptr)
        return {};

    if (setjmp (png_jmpbuf (job->png)) != 0)
        return {};

    png_set_read_fn (job->png, job.get(), pngReadFromMemory);
    png_read_info (job->png, job->info);

    // Whatever the file holds (palette, grey, 16 bits, with or without alpha) comes out as 8-bit BGRA.
    png_set_expand (job->png);
    png_set_strip_16 (job->png);
    png_set_gray_to_rgb (job->png);
    png_set_add_alpha (job->png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr (job->png);
    const auto passes = png_set_interlace_handling (job->png);
    png_read_update_info (job->png, job->info);

    const auto width = (int) png_get_image_width (job->png, job->info);
    const auto height = (int) png_get_image_height (job->png, job->info);
    const auto stride = (size_t) png_get_rowbytes (job->png, job->info);

    if (width < 1 || height < 1 || stride != (size_t) width * 4)
        return {};

    job->shrinker.emplace (width, height, decodedSizeFor (width, height, drawnAtMost));

    if (passes == 1)
    {
        job->row.resize (stride);

        for (int y = 0; y < height; ++y)
        {
            png_read_row (job->png, job->row.data(), nullptr);
            job->shrinker->addRow (job->row.data());
        }
    }
    else
    {
        // Interlaced rows are only complete after the last pass, so the whole picture is read first.
        job->whole.resize (stride * (size_t) height);

        for (int y = 0; y < height; ++y)
            job->rows.push_back (job->whole.data() + stride * (size_t) y);

        png_read_image (job->png, job->rows.data());

        for (const auto* row : job->rows)
            job->shrinker->addRow (row);
    }

    png_read_end (job->png, nullptr);
    return job->shrinker->finish();
}

juce::Image decodeJpeg (const void* data, size_t size, PictureSize drawnAtMost)
{
    // Everything the error jump returns to lives behind this pointer, which is never changed after setjmp:
    // locals changed between setjmp and longjmp would be indeterminate afterwards.
    struct Job
    {
        jpeg_decompress_struct info{};
        JpegFailure failure{};
        std::vector<juce::uint8> row;
        std::optional<RowShrinker> shrinker;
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

    const auto target =
        decodedSizeFor ((int) job->info.image_width, (int) job->info.image_height, drawnAtMost);
    job->info.scale_num = 1;
    job->info.scale_denom = jpegReduction ((int) job->info.image_width, (int) job->info.image_height, target);
    job->info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress (&job->info);

    const auto width = (int) job->info.output_width, height = (int) job->info.output_height;
    job->row.resize ((size_t) width * 4);
    job->shrinker.emplace (width, height,
                           juce::Rectangle<int> (juce::jmin (target.getWidth(), width),
                                                 juce::jmin (target.getHeight(), height)));

    while (job->info.output_scanline < job->info.output_height)
    {
        JSAMPROW row = job->row.data();
        jpeg_read_scanlines (&job->info, &row, 1);
        job->shrinker->addRow (job->row.data());
    }

    jpeg_finish_decompress (&job->info);

    // A stream cut short or damaged decodes with grey where the data was missing: not a picture to show.
    if (job->failure.manager.num_warnings > 0)
    {
        jpeg_destroy_decompress (&job->info);
        return {};
    }

    jpeg_destroy_decompress (&job->info);
    return job->shrinker->finish();
}
} // namespace hub::PictureDecoders
