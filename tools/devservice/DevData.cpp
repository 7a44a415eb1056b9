/*
 * Writes a fixed set of generated files into a data folder: synthesised audio, pictures, installer
 * scripts with random payloads, zip archives of sample packs, and an index.json describing them.
 * ensureGeneratedData takes a lock shared across processes, rebuilds everything through
 * generateAll when indexIsValid rejects the folder, and can add one large file. generateAll drives
 * generatePack, which synthesises each sample with Synth, encodes it, writes peaks and previews,
 * and packs the members with buildZip. Every file passes through Generated::write, which records
 * its size and SHA-256 in the file table that becomes part of the index. Because every generator
 * draws from fixed seeds, two runs write the same bytes, and index.json is written only after all
 * other files.
 */
#include "DevData.h"

#include "DevCrypto.h"
#include "core/JsonGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace devservice
{
namespace
{
/** Bump when anything generated changes, so old data folders are regenerated. */
constexpr int generatorVersion = 10;

// Each entry is an id, whether it is a plugin (plugins get an installer and a PNG card), and an
// ARGB colour for its pictures. generateAll advances its seed by 100 per entry in this order, so
// inserting or reordering entries changes every generated byte, and newsCoverPath's covers use the
// colours of entries 1 to 4.
const std::vector<ProductSeed> seeds{
    {"tamber", true, 0xff7a4fd0},
    {"drosk", true, 0xffd0574f},
    {"koppa", true, 0xff2fa58c},
    {"varnel", true, 0xffd0a04f},
    {"brel", true, 0xff4f8ad0},
    {"halden", true, 0xff9c4fd0},
    {"lunet-free", true, 0xff4fd08a},
    {"drum-forge", false, 0xffd06f2f},
    {"velvet-keys-pack", false, 0xffb04f7a},
    {"night-textures", false, 0xff3f5fa0},
    {"odd-corners", false, 0xff8a8a4f},
};

//==============================================================================
// Sounds. Everything is synthesised from fixed seeds, so two runs write the same bytes.

enum class Sound
{
    kick,
    snare,
    hat,
    clap,
    drumLoop,
    bassLoop,
    keysLoop,
    pad,
    riser,
    percLoop,
    vocalChop
};

// Gives the frequency in Hz of the key's root note in the octave of A440, shifted by whole
// octaves. Example: "F#m" gives root "F#", semitone 6, so 440 * 2^((6 - 9) / 12) is about 370 Hz;
// with octaveShift -2 it is about 92.5 Hz.
double noteFrequency (const juce::String& key, int octaveShift)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The root is one letter plus an optional '#' or 'b', so "Ebmin" yields "Eb" and "C" yields
    // "C"; an empty key yields an empty root.
    auto root = key.substring (0, key.length() > 1 && (key[1] == '#' || key[1] == 'b') ? 2 : 1);
    const std::map<juce::String, juce::String> flats{
        {"Db", "C#"}, {"Eb", "D#"}, {"Gb", "F#"}, {"Ab", "G#"}, {"Bb", "A#"}};

    // Flat spellings are mapped to their sharp equivalents because only sharps appear in names;
    // "Dbmaj" becomes "C#", semitone 1, about 277 Hz.
    if (auto f = flats.find (root); f != flats.end())
        root = f->second;

    // A root that matches no name, including an empty key, keeps semitone 9 and so sounds as A.
    int semitone = 9;

    for (int i = 0; i < 12; ++i)
        if (root == names[i])
            semitone = i;

    return 440.0 * std::pow (2.0, (semitone - 9 + 12 * octaveShift) / 12.0);
}

// Reads whatever follows the root as the quality: "Am" gives "m", "Ebmin" gives "min" and "Bminor"
// gives "minor", all true; "Dbmaj" and "C" give false.
bool isMinor (const juce::String& key)
{
    const auto rest =
        key.substring (key.length() > 1 && (key[1] == '#' || key[1] == 'b') ? 2 : 1).toLowerCase();
    return rest == "m" || rest == "min" || rest == "minor";
}

// A mono or multichannel mix buffer that voices are added into. The single Random is shared by
// every noise voice, so the order of kick, snare and hat calls fixes the output bytes for a given
// seed.
struct Synth final
{
    juce::AudioBuffer<float> buffer;
    double rate;
    juce::Random random;

    // The length is seconds * sampleRate truncated, but at least one sample, so a zero-length
    // request still yields a valid buffer.
    Synth (double seconds, double sampleRate, int channels, juce::int64 seed)
        : buffer (channels, juce::jmax (1, (int) (seconds * sampleRate)))
        , rate (sampleRate)
        , random (seed)
    {
        // AudioBuffer does not zero new storage, and add() mixes by summing, so the buffer must
        // start silent.
        buffer.clear();
    }

    // Mixes a voice in starting at sample start, calling it with time in seconds since its own
    // start; samples beyond the buffer end are dropped, and the same value goes to every channel.
    void add (int start, int length, const std::function<float (double t)>& voice)
    {
        for (int i = 0; i < length && start + i < buffer.getNumSamples(); ++i)
        {
            const auto value = voice (i / rate);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.addSample (c, start + i, value);
        }
    }

    // Sine whose pitch falls from 158 Hz at t = 0 toward 48 Hz, with its amplitude decaying as
    // exp(-9t), over 0.35 seconds.
    void kick (int at, float gain = 0.9f)
    {
        double phase = 0;
        add (at, (int) (0.35 * rate),
             [&, gain] (double t)
             {
                 // The phase is accumulated per sample instead of computed from t, so the falling
                 // frequency glides without jumps; the lambda captures phase by reference and
                 // add() runs it at once.
                 phase += juce::MathConstants<double>::twoPi * (48.0 + 110.0 * std::exp (-t * 35.0)) / rate;
                 return gain * (float) (std::sin (phase) * std::exp (-t * 9.0));
             });
    }

    // 70 % white noise plus 30 % of a 185 Hz sine, decaying as exp(-18t) over 0.25 seconds.
    void snare (int at, float gain = 0.6f)
    {
        add (at, (int) (0.25 * rate),
             [&, gain] (double t)
             {
                 // Each sample draws from the shared Random, so two snares in one Synth sound
                 // different.
                 const auto noise = random.nextFloat() * 2.0f - 1.0f;
                 const auto body = (float) std::sin (juce::MathConstants<double>::twoPi * 185.0 * t);
                 return gain * (float) std::exp (-t * 18.0) * (0.7f * noise + 0.3f * body);
             });
    }

    // Differentiated noise, each sample minus the previous one, which keeps mostly the high end,
    // decaying fast over 90 ms.
    void hat (int at, float gain = 0.3f)
    {
        float last = 0.0f;
        add (at, (int) (0.09 * rate),
             [&, gain] (double t)
             {
                 const auto noise = random.nextFloat() * 2.0f - 1.0f;
                 const auto high = noise - last;
                 last = noise;
                 return gain * (float) std::exp (-t * 55.0) * high;
             });
    }

    // Sums harmonics 1..harmonics with amplitude 1/h, so harmonics 4 at 110 Hz mixes 110, 220, 330
    // and 440 Hz at 1, 1/2, 1/3 and 1/4.
    void tone (int at, double seconds, double frequency, float gain, double decay, int harmonics)
    {
        add (at, (int) (seconds * rate),
             [=] (double t)
             {
                 double sum = 0;

                 for (int h = 1; h <= harmonics; ++h)
                     sum += std::sin (juce::MathConstants<double>::twoPi * frequency * h * t) / h;

                 // Linear fade-in that reaches full level after 5 ms (t * 200 = 1), so notes start
                 // without a click.
                 const auto attack = juce::jmin (1.0, t * 200.0);
                 return gain * (float) (sum * attack * std::exp (-t * decay));
             });
    }

    // Scales the loudest sample to 0.89 of full scale; an all-silent buffer is left as is, which
    // avoids dividing by zero.
    void normalise()
    {
        const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());

        if (peak > 0.0f)
            buffer.applyGain (0.89f / peak);
    }
};

// Renders one sound for a recipe and returns its buffer. One-shots use 44100 Hz and the loops,
// pads and riser use 22050 Hz; generatePack picks the encoding rate by the same rule, so the two
// must change together.
juce::AudioBuffer<float> synthesise (Sound sound, int bpm, const juce::String& key, juce::int64 seed)
{
    // A bpm of zero or less falls back to a half-second beat. Example: 90 bpm gives a beat of
    // about 0.667 s, so a four-beat loop lasts about 2.667 s, 58800 samples at 22050 Hz.
    const auto beat = bpm > 0 ? 60.0 / bpm : 0.5;
    const auto loopRate = 22050.0;

    switch (sound)
    {
        case Sound::kick:
        {
            Synth s (0.4, 44100.0, 1, seed);
            s.kick (0, 0.8f + 0.2f * s.random.nextFloat());
            s.normalise();
            return s.buffer;
        }
        case Sound::snare:
        case Sound::clap:
        {
            Synth s (0.3, 44100.0, 1, seed);
            s.snare (0);

            // A clap is the snare plus a quieter second snare 12 ms later; the second draws fresh
            // noise from the shared Random.
            if (sound == Sound::clap)
                s.snare ((int) (0.012 * s.rate), 0.5f);

            s.normalise();
            return s.buffer;
        }
        case Sound::hat:
        {
            Synth s (0.12, 44100.0, 1, seed);
            s.hat (0);
            s.normalise();
            return s.buffer;
        }
        case Sound::drumLoop:
        case Sound::percLoop:
        {
            Synth s (beat * 4, loopRate, 1, seed);

            // Eight eighth-note steps over four beats. At 120 bpm and 22050 Hz, step 1 starts at
            // 0.25 s, sample 5512.
            for (int step = 0; step < 8; ++step)
            {
                const auto at = (int) (step * beat / 2 * s.rate);

                // Kicks land on steps 0 and 4 and snares on steps 2 and 6, that is beats one and
                // three and beats two and four.
                if (sound == Sound::drumLoop && step % 4 == 0)
                    s.kick (at);
                if (sound == Sound::drumLoop && step % 4 == 2)
                    s.snare (at);

                // Every step gets a hat; the percussion loop accents steps 0, 3 and 6 at 0.6 and
                // plays the rest at 0.25.
                s.hat (at, sound == Sound::percLoop && step % 3 == 0 ? 0.6f : 0.25f);
            }

            s.normalise();
            return s.buffer;
        }
        case Sound::bassLoop:
        {
            Synth s (beat * 4, loopRate, 1, seed);
            // Two octaves below the key's root, so "Am" gives 110 Hz.
            const auto root = noteFrequency (key, -2);
            // Frequency multipliers per eighth step: 1.5 and 2.0 lie a fifth and an octave above
            // the root, and the last step uses 1.189 for minor keys and 1.26 for others.
            const double steps[] = {1.0, 1.0, 1.5, 1.0, 2.0, 1.0, 1.5, isMinor (key) ? 1.189 : 1.26};

            for (int step = 0; step < 8; ++step)
                s.tone ((int) (step * beat / 2 * s.rate), beat / 2, root * steps[step], 0.5f, 6.0, 4);

            s.normalise();
            return s.buffer;
        }
        case Sound::keysLoop:
        case Sound::pad:
        {
            // A pad lasts 2.5 seconds whatever the bpm, a keys loop four beats; both are stereo,
            // with the same signal on each channel.
            const auto seconds = sound == Sound::pad ? 2.5 : beat * 4;
            Synth s (seconds, loopRate, 2, seed);
            const auto root = noteFrequency (key, 0);
            const auto third = isMinor (key) ? 1.189 : 1.26;

            // Three notes at the root, the key's third and 1.498 times the root. The pad holds
            // them for its whole length; the keys loop plays two chords of two beats each, the
            // second with every note scaled by 0.891.
            for (const auto ratio : {1.0, third, 1.498})
            {
                if (sound == Sound::pad)
                    s.tone (0, seconds, root * ratio, 0.3f, 0.4, 2);
                else
                    for (int chord = 0; chord < 2; ++chord)
                        s.tone ((int) (chord * beat * 2 * s.rate), beat * 2,
                                root * ratio * (chord == 0 ? 1.0 : 0.891), 0.3f, 2.5, 3);
            }

            s.normalise();
            return s.buffer;
        }
        case Sound::riser:
        {
            Synth s (1.5, loopRate, 1, seed);
            // Noise whose amplitude rises linearly from zero to full over the 1.5 seconds.
            s.add (0, s.buffer.getNumSamples(),
                   [&] (double t) { return (float) (t / 1.5) * (s.random.nextFloat() * 2.0f - 1.0f); });
            s.normalise();
            return s.buffer;
        }
        case Sound::vocalChop:
        {
            Synth s (0.5, 44100.0, 1, seed);
            // An empty key falls back to "A", 440 Hz.
            s.tone (0, 0.5, noteFrequency (key.isEmpty() ? "A" : key, 0), 0.5f, 5.0, 6);
            s.normalise();
            return s.buffer;
        }
    }

    // Reached only for a value outside the enum; yields an empty buffer.
    return {};
}

// Encodes a buffer at the given rate as 16-bit AIFF, FLAC or Ogg Vorbis by codec name; any other
// name, including "wav", gives WAV. Returns an empty block when no writer can be created.
juce::MemoryBlock encodeAudio (const juce::AudioBuffer<float>& buffer, double rate, const juce::String& codec)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (codec == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (codec == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (codec == "ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    juce::MemoryBlock block;
    auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
    // The last argument is the quality option index, 3 for Ogg and 0 for the other formats.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), rate, (unsigned int) buffer.getNumChannels(), 16, {}, codec == "ogg" ? 3 : 0));

    // On this path the unique_ptr still owns the stream and deletes it.
    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    // Destroying the writer finishes the file and deletes the stream it owns, which leaves block
    // holding the complete encoded bytes before it is returned.
    writer.reset();
    return block;
}

/** The waveform summary of a sample. Most packs publish magnitudes in 0..1 with three decimals; packs
    made with the store's older tool publish whole 16-bit magnitudes (0..32767), which the hub scales. */
juce::var peaksOf (const juce::AudioBuffer<float>& buffer, double rate, bool sixteenBit)
{
    juce::Array<juce::var> peaks;
    const int bins = 120;
    // Each bin covers numSamples / 120 samples, at least one. Example: 44100 samples give 367 per
    // bin; a 50-sample buffer gives 50 one-sample bins, because the loop stops at the buffer's
    // end.
    const auto perBin = juce::jmax (1, buffer.getNumSamples() / bins);

    for (int b = 0; b < bins && b * perBin < buffer.getNumSamples(); ++b)
    {
        const auto magnitude =
            buffer.getMagnitude (b * perBin, juce::jmin (perBin, buffer.getNumSamples() - b * perBin));
        // A bin magnitude of 0.5 becomes 16384 in sixteen-bit mode (0.5 * 32767 rounded) and 0.5
        // otherwise, rounded to three decimals.
        if (sixteenBit)
            peaks.add ((int) std::lround ((double) magnitude * 32767.0));
        else
            peaks.add (std::round ((double) magnitude * 1000.0) / 1000.0);
    }

    auto* o = new juce::DynamicObject();
    o->setProperty ("peaks", peaks);
    // Duration rounded to whole milliseconds: 44100 samples at 22050 Hz give 2000.
    o->setProperty ("durationMs", (juce::int64) std::llround (buffer.getNumSamples() * 1000.0 / rate));
    return juce::var (o);
}

// Builds a standard MIDI file with one track: a tempo event and eight notes rising and falling
// through the key's root, +3, +7, +10 and +12 semitones.
juce::MemoryBlock midiClip (const juce::String& key, int bpm)
{
    juce::MidiMessageSequence track;
    // Converts the root frequency to a MIDI note relative to middle C at 261.6256 Hz as note 60;
    // "Db" at about 277.18 Hz is one semitone up, note 61.
    const auto root = 60 + (int) std::lround (12.0 * std::log2 (noteFrequency (key, 0) / 261.6256));
    const int steps[] = {0, 3, 7, 10, 12, 10, 7, 3};
    // Tempo in microseconds per quarter note, so 85 bpm gives 705882; a bpm of zero is clamped to
    // 1 to avoid dividing by zero.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000 / juce::jmax (1, bpm))), 0);

    for (int i = 0; i < 8; ++i)
    {
        // With 960 ticks per quarter note, a 480-tick spacing makes these eighth notes, each held
        // for 400 ticks.
        track.addEvent (juce::MidiMessage::noteOn (1, root + steps[i], (juce::uint8) 100), i * 480);
        track.addEvent (juce::MidiMessage::noteOff (1, root + steps[i]), i * 480 + 400);
    }

    // Links each note-on to its note-off before the track is copied into the file.
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);

    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

// A small XML preset whose name attribute is the given text inserted as is, with three fixed
// parameter values.
juce::MemoryBlock presetText (const juce::String& name)
{
    const juce::String text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset name=\"" + name +
        "\" engine=\"velvet\">\n  <param id=\"cutoff\" value=\"0.62\"/>\n"
        "  <param id=\"resonance\" value=\"0.18\"/>\n  <param id=\"release\" value=\"0.45\"/>\n</preset>\n";
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Pseudo-random bytes from the seed, with the magic prefix copied over the start. Bytes are filled
// four at a time, and a final partial word is cut short: size 6 takes 4 bytes, then 2. An empty
// magic leaves the random bytes untouched.
juce::MemoryBlock randomBytes (size_t size, juce::int64 seed, const char* magic)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (size_t i = 0; i < size; i += 4)
    {
        const auto value = (juce::uint32) random.nextInt();
        memcpy (bytes + i, &value, juce::jmin ((size_t) 4, size - i));
    }

    // The prefix is cut to size when it is longer than the block.
    memcpy (bytes, magic, juce::jmin (strlen (magic), size));
    return block;
}

//==============================================================================
// Pictures: gradients and shapes in the product's colour, no text (no fonts needed headless).

juce::MemoryBlock picture (int width, int height, juce::Colour colour, juce::int64 seed, bool jpeg)
{
    // RGB image filled at creation, drawn with the software renderer.
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Random random (seed);

    {
        // The Graphics context is scoped so all drawing is finished before the image is encoded
        // below.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (colour.darker (0.8f), 0.0f, 0.0f, colour.brighter (0.3f),
                                                 (float) width, (float) height, false));
        g.fillAll();

        for (int i = 0; i < 9; ++i)
        {
            // Radius between height / 6 and height / 6 + height / 2; each circle's hue is shifted
            // by up to 0.2 and its alpha lies between 0.25 and 0.45.
            const auto radius = (float) (height / 6 + random.nextInt (height / 2));
            g.setColour (colour.withRotatedHue (random.nextFloat() * 0.2f)
                             .withAlpha (0.25f + 0.2f * random.nextFloat()));
            // Offsetting by half the diameter centres each circle on a random point of the image.
            g.fillEllipse ((float) random.nextInt (width) - radius / 2,
                           (float) random.nextInt (height) - radius / 2, radius, radius);
        }

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // Darkens the bottom quarter of the picture.
        g.fillRect (0, height * 3 / 4, width, height / 4);
    }

    juce::MemoryOutputStream out;

    if (jpeg)
    {
        // JPEG at quality 0.82; the PNG branch has no quality setting.
        juce::JPEGImageFormat format;
        format.setQuality (0.82f);
        format.writeImageToStream (image, out);
    }
    else
    {
        juce::PNGImageFormat format;
        format.writeImageToStream (image, out);
    }

    return out.getMemoryBlock();
}

//==============================================================================
// Packs: what goes into each archive, and the rows the service lists for it.

struct SampleRecipe final
{
    const char* member; ///< path in the archive; rawMember overrides the bytes written
    const char* title;
    Sound sound;
    int bpm;
    const char* key;
    const char* codec; ///< "wav", "aiff", "flac", "ogg", "mid", "preset"
    const char* category;
    const char* tags;
    // Members with deflate false are stored uncompressed.
    bool deflate;
    // Rows that have audio and this flag also get an Ogg preview file.
    bool preview;
    const char* form = ""; ///< "loop", "one_shot" or empty (the hub then decides from tags and name)
    // When set, these bytes are written as the archive name instead of member, and the member gets
    // no UTF-8 flag.
    std::string rawMember = {};
};

struct PackRecipe final
{
    const char* id;
    const char* name;
    const char* categories;
    const char* format;
    const char* licence;
    // Both licence spellings are copied into the pack entry unchanged, so a pack may fill either
    // one.
    const char* license;
    const char* releasedAt;
    // Selects buildZip's zip64 layout for this archive.
    bool zip64;
    // Copied into the pack entry as given; nothing here derives it from the rows.
    int embeddedRows;
    // Becomes the archive's end-of-directory comment.
    const char* comment;
    std::vector<SampleRecipe> samples;
    // Rows for audio that the store renders but the archive does not hold: they get peaks and
    // maybe a preview, no archive member, and numbers that continue after samples.
    std::vector<SampleRecipe> storeRenders;
    bool withEncryptedMember = false;
    bool numberedRows = false;    ///< rows carry the store's "index"; other packs leave it to the position
    bool sixteenBitPeaks = false; ///< see peaksOf
};

// The recipes are positional aggregates, so each trailing value lands in the next field in
// declaration order: for "velvet-keys-pack", {}, false, true mean no store renders, no locked
// member and numbered rows; for "odd-corners", {}, true, false, true add a locked member and
// sixteen-bit peaks.
std::vector<PackRecipe> packRecipes()
{
    using S = Sound;
    return {
        {"drum-forge",
         "Drum Forge",
         "Drums,Hip Hop",
         "WAV",
         "Royalty-free",
         "",
         "2025-11-03T10:00:00Z",
         false,
         3,
         "",
         {
             {"Drum Forge/One Shots/Kicks/Kick_OS_01.wav", "Kick OS 01", S::kick, 0, "", "wav", "Drums",
              "Kicks,One Shots", true, true},
             {"Drum Forge/One Shots/Kicks/Kick_OS_02.wav", "Kick OS 02", S::kick, 0, "", "wav", "Drums",
              "Kicks,One Shots", true, false},
             {"Drum Forge/One Shots/Kicks/Kick_OS_03.wav", "Kick OS 03", S::kick, 0, "", "wav", "Drums",
              "Kicks", true, false, "one_shot"},
             {"Drum Forge/One Shots/Snares/Snare_OS_01.wav", "Snare OS 01", S::snare, 0, "", "wav", "Drums",
              "Snares", true, false},
             {"Drum Forge/One Shots/Claps/Clap_OS_01.wav", "Clap OS 01", S::clap, 0, "", "wav", "Drums",
              "Claps", true, false},
             {"Drum Forge/One Shots/Hats/Hat_Closed_OS_01.wav", "Hat Closed OS 01", S::hat, 0, "", "wav",
              "Drums", "Hats", false, false},
             {"Drum Forge/Loops/Drum Loop 90 Am.wav", "Drum Loop 90 Am", S::drumLoop, 90, "Am", "wav",
              "Drums", "Drum Loops", true, true},
             {"Drum Forge/Loops/Drum Loop 120 Am.wav", "Drum Loop 120 Am", S::drumLoop, 120, "Am", "wav",
              "Drums", "Drum Loops", true, false, "loop"},
             {"Drum Forge/Loops/Perc Loop 128.wav", "Perc Loop 128", S::percLoop, 128, "", "wav", "Drums",
              "Percussion", true, false},
             {"Drum Forge/Loops/Bass Loop 120 Am.wav", "Bass Loop 120 Am", S::bassLoop, 120, "Am", "wav",
              "Bass & 808", "Bass", true, true},
             {"Drum Forge/Loops/808 Loop 140 F#m.wav", "808 Loop 140 F#m", S::bassLoop, 140, "F#m", "wav",
              "Bass & 808", "808", true, false},
         },
         {{"", "Drum Forge Demo Mix", S::drumLoop, 100, "Am", "ogg", "Drums", "Demo", false, true}}},
        {"velvet-keys-pack",
         "Velvet Keys",
         "Keys,Soul",
         "AIFF / FLAC",
         "",
         "Royalty-free",
         "2025-09-21T08:30:00Z",
         false,
         0,
         "",
         {
             {"Velvet Keys/Loops/Keys Loop 85 Dbmaj.aif", "Keys Loop 85 Dbmaj", S::keysLoop, 85, "Dbmaj",
              "aiff", "Instruments", "Keys Loops", false, true},
             {"Velvet Keys/Loops/Keys Loop 100 Cm.aif", "Keys Loop 100 Cm", S::keysLoop, 100, "Cm", "aiff",
              "Instruments", "Keys Loops", false, false},
             {"Velvet Keys/Loops/Rhodes Loop 92 Ebm.flac", "Rhodes Loop 92 Ebm", S::keysLoop, 92, "Ebmin",
              "flac", "Instruments", "Loops", false, false},
             {"Velvet Keys/Pads/Pad_Warm_C.flac", "Pad Warm C", S::pad, 0, "C", "flac", "Instruments", "Pads",
              false, false},
             {"Velvet Keys/Pads/Pad_Dark_Gm.flac", "Pad Dark Gm", S::pad, 0, "Gm", "flac", "Instruments",
              "Pads", false, false, "one_shot"},
             {"Velvet Keys/Vocals/Vox_Chop_OS_A.wav", "Vox Chop OS A", S::vocalChop, 0, "A", "wav", "Vocals",
              "Vocal Chops", false, false},
             {"Velvet Keys/MIDI/Keys Progression 85 Db.mid", "Keys Progression 85 Db", S::kick, 85, "Db",
              "mid", "Instruments", "MIDI", false, false},
             {"Velvet Keys/Presets/Warm Rhodes.preset", "Warm Rhodes", S::kick, 0, "", "preset", "Presets",
              "Presets", false, false},
         },
         {},
         false,
         true},
        {"night-textures",
         "Night Textures",
         "Ambient,Cinematic",
         "OGG",
         "Royalty-free",
         "",
         "2026-01-12T12:00:00Z",
         true,
         2,
         "",
         {
             {"Night Textures/Textures/Night Pad 70 Em.ogg", "Night Pad 70 Em", S::pad, 70, "Em", "ogg",
              "Instruments", "Pads,Loops", true, true},
             {"Night Textures/Textures/Low Drone 60 D.ogg", "Low Drone 60 D", S::pad, 60, "D", "ogg",
              "Instruments", "Drones", true, false},
             {"Night Textures/FX/Riser_01.ogg", "Riser 01", S::riser, 0, "", "ogg", "FX", "Risers,One Shots",
              true, false},
             {"Night Textures/FX/Riser_02.ogg", "Riser 02", S::riser, 0, "", "ogg", "FX", "Risers", false,
              false},
             {"Night Textures/Kits/Kit 1/Kit Loop 110 Bm.wav", "Kit Loop 110 Bm", S::drumLoop, 110, "Bminor",
              "wav", "Construction Kits", "Kits", true, false},
         },
         {{"", "Night Textures Walkthrough", S::pad, 0, "Em", "ogg", "Instruments", "Demo", false, true}}},
        {"odd-corners",
         "Odd Corners",
         "Experimental",
         "WAV",
         "Royalty-free",
         "",
         "2026-02-02T09:15:00Z",
         false,
         0,
         "Odd Corners sample pack - generated for local testing",
         {
             {"Odd Corners/Perc/Café Perc 100.wav", "Café Perc 100", S::percLoop, 100, "", "wav", "Drums",
              "Percussion,Loops", true, false, "", "Odd Corners/Perc/Caf\xe9 Perc 100.wav"},
             {"Odd Corners/Perc/Señal Hit OS.wav", "Señal Hit OS", S::clap, 0, "", "wav", "Drums", "Hits",
              false, false, "",
              "Odd Corners/Perc/Se\xf1"
              "al Hit OS.wav"},
             {"Odd Corners/Deep/Very/Deep/Folder/Kick_OS_09.wav", "Kick OS 09", S::kick, 0, "", "wav",
              "Drums", "Kicks", true, false},
             {"Odd Corners/Bass/Sub Loop 174 Gm.wav", "Sub Loop 174 Gm", S::bassLoop, 174, "Gm", "wav",
              "Bass & 808", "Bass Loops", false, false},
         },
         {},
         true,
         false,
         true},
    };
}

//==============================================================================
struct Generated final
{
    // Root that every relative path passed to write is resolved against.
    juce::File files;
    juce::DynamicObject::Ptr index = new juce::DynamicObject();
    // Maps each written relative path to its size and SHA-256; it is stored under "files" in the
    // index and checked by indexIsValid.
    juce::DynamicObject::Ptr fileTable = new juce::DynamicObject();

    // Writes the bytes below files, creating parent folders, and records the file in fileTable. A
    // failed folder creation or write returns false and records nothing.
    bool write (const juce::String& relative, const juce::MemoryBlock& bytes)
    {
        const auto target = files.getChildFile (relative);

        if (! target.getParentDirectory().createDirectory().wasOk() ||
            ! target.replaceWithData (bytes.getData(), bytes.getSize()))
            return false;

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("size", (juce::int64) bytes.getSize());
        entry->setProperty ("sha256", sha256Hex (bytes.getData(), bytes.getSize()));
        fileTable->setProperty (relative, juce::var (entry));
        return true;
    }
};

// Writes one pack's rows' peaks and previews, its zip and its cover and banner, and appends the
// pack's index entry to packs. Any failed write aborts with false.
bool generatePack (Generated& out, const PackRecipe& pack, juce::int64 seed, juce::Array<juce::var>& packs)
{
    std::vector<ZipMember> members;
    juce::Array<juce::var> rows;
    // Longest row length in whole seconds, rounded up, kept across every row with audio.
    int longest = 0;

    // Builds the row that lists one sample. It returns a void var when a peaks or preview write
    // fails, which the callers turn into false.
    auto makeRow = [&] (const SampleRecipe& recipe, const juce::MemoryBlock& bytes,
                        const juce::AudioBuffer<float>* audio, double rate, int number)
    {
        // Row ids are the pack id and the row number padded to two digits, such as
        // "drum-forge-01".
        const auto id = juce::String (pack.id) + "-" + juce::String (number).paddedLeft ('0', 2);
        juce::DynamicObject::Ptr row = new juce::DynamicObject();
        row->setProperty ("id", id);
        row->setProperty ("title", juce::String::fromUTF8 (recipe.title));

        if (pack.numberedRows)
            row->setProperty ("index", number);

        // Presets never carry a bpm, and a bpm of 0 is left out.
        if (recipe.bpm > 0 && juce::String (recipe.codec) != "preset")
            row->setProperty ("bpm", recipe.bpm);

        if (juce::String (recipe.key).isNotEmpty())
            row->setProperty ("key", juce::String (recipe.key));

        row->setProperty ("category", recipe.category);
        row->setProperty ("browseCategory", recipe.category);
        row->setProperty ("tags", juce::StringArray::fromTokens (recipe.tags, ",", ""));
        row->setProperty ("format", juce::String (recipe.codec).toUpperCase());

        if (juce::String (recipe.form).isNotEmpty())
            row->setProperty ("form", recipe.form);

        // Store renders have an empty member, so their rows name no file and no byte size.
        if (juce::String (recipe.member).isNotEmpty())
        {
            row->setProperty ("file", juce::String::fromUTF8 (recipe.member));
            row->setProperty ("bytes", (juce::int64) bytes.getSize());
        }

        if (audio != nullptr)
        {
            const auto durationMs = (juce::int64) std::llround (audio->getNumSamples() * 1000.0 / rate);
            // Example: 2667 ms counts as 3 seconds.
            longest = juce::jmax (longest, (int) std::ceil (durationMs / 1000.0));

            // Some rows give a duration, others only seconds and a display length, as the store does.
            if (number % 3 == 2 && durationMs >= 1000)
            {
                // Rows numbered 2, 5, 8 and so on with at least a second of audio list whole
                // seconds and an "0:SS" length instead of durationMs. Example: a 2000 ms loop at
                // row 8 gets seconds 2 and length "0:02"; 2667 ms shows as "0:02", since the
                // seconds are truncated.
                row->setProperty ("seconds", (int) (durationMs / 1000));
                row->setProperty ("length", "0:" + juce::String (durationMs / 1000).paddedLeft ('0', 2));
            }
            else
                row->setProperty ("durationMs", durationMs);

            // Peaks and previews live under per-pack folders named by row id, so ids must stay
            // unique within a pack.
            const auto peaksPath = "peaks/" + juce::String (pack.id) + "/" + id + ".json";
            const auto peaksText = juce::JSON::toString (peaksOf (*audio, rate, pack.sixteenBitPeaks), true);

            if (! out.write (peaksPath,
                             juce::MemoryBlock (peaksText.toRawUTF8(), peaksText.getNumBytesAsUTF8())))
                return juce::var();

            row->setProperty ("peaksPath", peaksPath);

            if (recipe.preview)
            {
                const auto previewPath = "previews/" + juce::String (pack.id) + "/" + id + ".ogg";

                if (! out.write (previewPath, encodeAudio (*audio, rate, "ogg")))
                    return juce::var();

                row->setProperty ("previewPath", previewPath);
            }
        }

        return juce::var (row.get());
    };

    int number = 0;

    for (const auto& recipe : pack.samples)
    {
        ++number;
        const juce::String codec (recipe.codec);
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> audio;
        double rate = 44100.0;

        // MIDI and preset rows produce no audio buffer, so makeRow gives them no duration, peaks
        // or preview.
        if (codec == "mid")
            bytes = midiClip (recipe.key, recipe.bpm);
        else if (codec == "preset")
            bytes = presetText (recipe.title);
        else
        {
            // Each row's seed is the pack seed plus its row number, so inserting a recipe changes
            // the audio of every later row.
            audio = synthesise (recipe.sound, recipe.bpm, recipe.key, seed + number);
            // Must match the rates synthesise renders at: one-shots at 44100 Hz, loops, pads and
            // the riser at 22050 Hz. A mismatch would change pitch and every reported duration.
            rate =
                audio.getNumSamples() > 0 && (recipe.sound == Sound::kick || recipe.sound == Sound::snare ||
                                              recipe.sound == Sound::clap || recipe.sound == Sound::hat ||
                                              recipe.sound == Sound::vocalChop)
                    ? 44100.0
                    : 22050.0;
            bytes = encodeAudio (audio, rate, codec);
        }

        // An encoder or generator failure yields an empty block and abandons the pack.
        if (bytes.isEmpty())
            return false;

        const auto row = makeRow (recipe, bytes, audio.getNumSamples() > 0 ? &audio : nullptr, rate, number);

        if (row.isVoid())
            return false;

        rows.add (row);
        ZipMember member;
        member.nameBytes = recipe.rawMember.empty() ? std::string (recipe.member) : recipe.rawMember;
        member.data = bytes;
        member.deflate = recipe.deflate;
        // The UTF-8 flag is set only for names written from member that contain a character
        // outside the listed plain set.
        member.utf8Flag =
            recipe.rawMember.empty() &&
            ! juce::String (recipe.member)
                  .containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 /._-#&");
        members.push_back (std::move (member));
    }

    // The locked member gets no row and no row number; its snare uses seed + 99, and buildZip
    // replaces its contents.
    if (pack.withEncryptedMember)
    {
        ZipMember locked;
        locked.nameBytes = std::string (pack.name) + "/Locked/Secret Hit.wav";
        locked.data = encodeAudio (synthesise (Sound::snare, 0, "", seed + 99), 44100.0, "wav");
        locked.deflate = false;
        locked.encrypted = true;
        members.push_back (std::move (locked));
    }

    for (const auto& recipe : pack.storeRenders)
    {
        ++number;
        const auto audio = synthesise (recipe.sound, recipe.bpm, recipe.key, seed + number);
        // Store renders have no encoded bytes and are always reported at 22050 Hz, the rate
        // synthesise uses for their drum loops and pads.
        const auto row = makeRow (recipe, {}, &audio, 22050.0, number);

        if (row.isVoid())
            return false;

        rows.add (row);
    }

    // The archive goes through write, so its size and hash enter the file table like every other
    // file.
    const auto archivePath = packArchivePath (pack.id);

    if (! out.write (archivePath, buildZip (members, pack.zip64, pack.comment)))
        return false;

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("id", pack.id);
    entry->setProperty ("name", pack.name);
    entry->setProperty ("categories", juce::StringArray::fromTokens (pack.categories, ",", ""));
    entry->setProperty ("format", pack.format);
    entry->setProperty ("licence", pack.licence);
    entry->setProperty ("license", pack.license);
    entry->setProperty ("releasedAt", pack.releasedAt);
    entry->setProperty ("archivePath", archivePath);
    entry->setProperty ("embeddedRows", pack.embeddedRows);
    // Counts the sample rows and the store renders, but not the locked member.
    entry->setProperty ("sampleCount", rows.size());
    entry->setProperty ("longestSeconds", longest);
    entry->setProperty ("rows", rows);
    packs.add (juce::var (entry));

    // Every pack's colour starts from the first product's colour, rotated by seed % 97 / 97 of a
    // turn; seed 3100 gives 93 / 97.
    const auto colour = juce::Colour (seeds[0].colour).withRotatedHue ((float) (seed % 97) / 97.0f);
    return out.write ("packs/" + juce::String (pack.id) + "-cover.jpg",
                      picture (600, 600, colour, seed + 500, true)) &&
           out.write ("packs/" + juce::String (pack.id) + "-banner.png",
                      picture (1200, 400, colour, seed + 501, false));
}

// Rebuilds the whole data folder from scratch and returns false at the first failed write. The
// seed sequence it walks makes the output identical on every run.
bool generateAll (const juce::File& folder)
{
    Generated out;
    out.files = folder.getChildFile ("files");

    // Any earlier files are removed first, so nothing stale survives into the new table.
    if (! out.files.deleteRecursively() || ! out.files.createDirectory().wasOk())
        return false;

    // Products use seeds 1100 to 2100 in steps of 100; the packs then continue from 3100 in steps
    // of 1000.
    juce::int64 seed = 1000;

    for (const auto& product : seeds)
    {
        seed += 100;
        const juce::Colour colour (product.colour);
        if (product.plugin)
        {
            // Plugin installers are scripts with a 256 KiB seeded payload that starts with the
            // given prefix bytes.
            const auto script =
                linuxInstallerScript (pluginBundleName (product.id), pluginReleaseVersion (product.id),
                                      randomBytes ((size_t) 256 * 1024, seed,
                                                   "\x7f"
                                                   "ELF"));

            if (! out.write (installerPath (product.id),
                             juce::MemoryBlock (script.toRawUTF8(), script.getNumBytesAsUTF8())))
                return false;
        }

        // Plugins get wide PNG cards, packs square JPEG cards; scenes are wide JPEGs.
        if (! out.write (cardImagePath (product.id), product.plugin
                                                         ? picture (640, 400, colour, seed + 1, false)
                                                         : picture (512, 512, colour, seed + 1, true)) ||
            ! out.write (scenePath (product.id), picture (1280, 548, colour, seed + 2, true)))
            return false;
    }

    // The script carries a payload after its last line, as a self-extracting installer does, so that
    // the hub installer has a real download's size.
    const auto hubScript = linuxHubInstallerScript ("0.13.9.14");
    // Script text followed by 1.5 MiB of seed-77 bytes with no prefix.
    juce::MemoryBlock hubInstaller (hubScript.toRawUTF8(), hubScript.getNumBytesAsUTF8());
    hubInstaller.append (randomBytes ((size_t) 1536 * 1024, 77, "").getData(), (size_t) 1536 * 1024);

    // The model file is 1 MiB plus 4096 bytes from seed 78, starting with the given prefix.
    if (! out.write (hubInstallerPath(), hubInstaller) ||
        ! out.write (modelPath(), randomBytes ((size_t) 1024 * 1024 + 4096, 78, "\x08\x07\x12\x04onnx")))
        return false;

    // Three bank files of 200 KiB plus 1000 bytes per bank number, seeds 81 to 83.
    for (int bank = 1; bank <= 3; ++bank)
        if (! out.write ("banks/koppa/koppa_bank_0" + juce::String (bank) + ".okb",
                         randomBytes ((size_t) 200 * 1024 + (size_t) bank * 1000, 80 + bank, "OKB1")))
            return false;

    // Four news covers, coloured from product entries 1 to 4 and seeded 90 to 93.
    for (int post = 0; post < 4; ++post)
        if (! out.write (
                newsCoverPath (post),
                picture (1200, 630, juce::Colour (seeds[(size_t) post + 1].colour), 90 + post, true)))
            return false;

    juce::Array<juce::var> packs;

    // The pack seed is increased before each call, so the first pack gets 3100.
    for (const auto& pack : packRecipes())
        if (! generatePack (out, pack, seed += 1000, packs))
            return false;

    out.index->setProperty ("version", generatorVersion);
    out.index->setProperty ("files", juce::var (out.fileTable.get()));
    out.index->setProperty ("packs", packs);

    // The index is written last: its presence says the folder is complete.
    return folder.getChildFile ("index.json")
        .replaceWithText (juce::JSON::toString (juce::var (out.index.get())));
}

// Accepts the folder when index.json parses with the current generator version and every file in
// its table has its recorded size. Hashes are not rechecked. A missing or unreadable index falls
// back to version 0 and fails.
bool indexIsValid (const juce::File& folder)
{
    const auto index = loadIndex (folder);

    if ((int) index.getProperty ("version", 0) != generatorVersion)
        return false;

    auto* table = index["files"].getDynamicObject();

    if (table == nullptr)
        return false;

    // A missing file reports size 0, so it fails unless it was recorded as empty.
    for (const auto& property : table->getProperties())
        if (folder.getChildFile ("files").getChildFile (property.name.toString()).getSize() !=
            (juce::int64) property.value["size"])
            return false;

    return true;
}

// Makes sure the large file exists at largeFileSize bytes. It lies outside the index and its file
// table, so it is checked only by size.
bool ensureLargeFile (const juce::File& folder)
{
    const auto target = folder.getChildFile ("files").getChildFile (largeFilePath);

    // A file already at the right size is kept as it is.
    if (target.getSize() == largeFileSize)
        return true;

    // Writing to a ".part" file and moving it at the end means the target never exists half
    // written; any leftover part from an earlier run is deleted first.
    const auto partial = target.withFileExtension (".part");
    partial.deleteFile();

    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    {
        juce::FileOutputStream out (partial);

        if (! out.openedOk())
            return false;

        // One 1 MiB block of seed-4242 bytes, repeated through the whole file.
        const auto chunk = randomBytes (1 << 20, 4242, "BENCH");

        for (juce::int64 written = 0; written < largeFileSize; written += (juce::int64) chunk.getSize())
        {
            // Each MiB differs in its first bytes, so no two ranges of the file look alike.
            const auto stamp = juce::String (written >> 20).paddedLeft ('0', 8);

            // Writes the block, seeks back to its start and overwrites its first eight bytes with
            // the MiB index, for example "00000003" for the fourth MiB, then seeks to the block's
            // end for the next pass. Any failed step abandons the part file.
            if (! out.write (chunk.getData(), chunk.getSize()) || ! out.setPosition (written) ||
                ! out.writeText (stamp, false, false, nullptr) ||
                ! out.setPosition (written + (juce::int64) chunk.getSize()))
                return false;
        }

        out.flush();

        // Write errors surface in the stream's status only after flushing, so it is checked here
        // before the move.
        if (out.getStatus().failed())
            return false;
    }

    return partial.moveFileTo (target);
}
} // namespace

//==============================================================================
const char* const largeFilePath = "bench/throughput-256mib.bin";

// The same product list the generator draws from, in generation order.
const std::vector<ProductSeed>& productSeeds()
{
    return seeds;
}

// Lets callers compare against the version stored in index.json.
int generatedDataVersion()
{
    return generatorVersion;
}

juce::String installerPath (const juce::String& productId)
{
    // One installer keeps the store's old naming, with blanks, so its address carries escapes.
    if (productId == "brel")
        return "installers/BREL Setup 1.0.2.run";

    return "installers/" + productId + "-setup.run";
}
// Must match generateAll's choice: plugins get PNG cards, other products JPEG. An id not in the
// list gets a PNG path.
juce::String cardImagePath (const juce::String& productId)
{
    for (const auto& s : seeds)
        if (productId == s.id)
            return "images/" + productId + (s.plugin ? "-card.png" : "-card.jpg");

    return "images/" + productId + "-card.png";
}
juce::String scenePath (const juce::String& productId)
{
    return "scenes/" + productId + "-scene.jpg";
}
juce::String packArchivePath (const juce::String& packId)
{
    return "packs/" + packId + ".zip";
}
juce::String hubInstallerPath()
{
    return "hub/OmbrixHubSetup-0.13.9.14.run";
}
juce::String modelPath()
{
    return "models/deecho_dereverb.onnx";
}
juce::String newsCoverPath (int post)
{
    return "news/post-" + juce::String (post + 1) + "-cover.jpg";
}

// Parses index.json through the guarded JSON parser; the result is what indexIsValid and callers
// read.
juce::var loadIndex (const juce::File& dataFolder)
{
    return hub::parseJsonGuarded (dataFolder.getChildFile ("index.json").loadFileAsString());
}

// Prepares the folder for use: creates it, regenerates it when its index is not valid, and
// optionally adds the large file. Returns false if any step fails.
bool ensureGeneratedData (const juce::File& dataFolder, bool withLargeFile)
{
    if (! dataFolder.createDirectory().wasOk())
        return false;

    // Test processes run in parallel and share one data folder; they take turns generating it.
    juce::InterProcessLock lock ("ombrix-devservice-" +
                                 juce::String::toHexString (dataFolder.getFullPathName().hashCode64()));

    // A timeout of -1 waits for as long as another process holds the lock; the lock name comes
    // from a hash of the folder path, so separate folders do not wait on each other.
    if (! lock.enter (-1))
        return false;

    // Validation and generation both happen under the lock, so a process that waited finds the
    // folder another one just built and skips regenerating it.
    if (! indexIsValid (dataFolder) && ! generateAll (dataFolder))
        return false;

    // The large file is added only on request, also under the lock.
    return ! withLargeFile || ensureLargeFile (dataFolder);
}

//==============================================================================
juce::uint32 crc32 (const void* data, size_t size)
{
    // Builds the 256-entry table for the reflected CRC-32 used by zip, once, on first call; a
    // static local's initialiser runs only once, even under concurrent first calls.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t{};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

            t[i] = c;
        }

        return t;
    }();

    // The standard start value and final inversion, so "123456789" gives 0xCBF43926.
    juce::uint32 crc = 0xFFFFFFFFu;
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // Processes one byte per step: the low byte of crc xor the input selects a table entry, which
    // is combined with crc shifted right by eight.
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);

    return crc ^ 0xFFFFFFFFu;
}

namespace
{
// JUCE's writeShort, writeInt and writeInt64 write little-endian, the byte order zip headers
// require.
void put16 (juce::MemoryOutputStream& out, int value)
{
    out.writeShort ((short) value);
}
void put32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}
void put64 (juce::MemoryOutputStream& out, juce::int64 value)
{
    out.writeInt64 (value);
}

// A fixed DOS timestamp for every member, so archives are byte-identical across runs: the time
// packs hour, minute and seconds/2 from bit 11 down, the date packs years since 1980, month and
// day from bit 9 down.
constexpr int dosTime = (12 << 11) | (0 << 5);
constexpr int dosDate = ((2026 - 1980) << 9) | (2 << 5) | 14;
} // namespace

// Lays out a complete zip archive in memory: a local header and data for each member in order,
// then the central directory, then the end records. With zip64, every size and offset field holds
// its all-ones marker and the real values go into zip64 extra fields.
juce::MemoryBlock buildZip (const std::vector<ZipMember>& members, bool zip64, const juce::String& comment)
{
    // What the central directory needs to repeat about each member once its local entry is
    // written.
    struct Written
    {
        const ZipMember* member;
        juce::uint32 crc;
        juce::int64 compressedSize;
        // Where the member's local header starts, which the central directory points back to.
        juce::int64 offset;
        int method;
        int flags;
    };

    juce::MemoryOutputStream out;
    std::vector<Written> written;
    // The "version needed to extract": 45 when zip64 records are used, 20 otherwise.
    const auto version = zip64 ? 45 : 20;

    for (const auto& member : members)
    {
        juce::MemoryBlock payload;
        // Zip method 8 is deflate and method 0 is stored.
        int method = member.deflate ? 8 : 0;

        if (member.encrypted)
        {
            // Scrambled bytes behind a 12-byte header stand in for encrypted data; readers must skip it.
            payload = randomBytes (member.data.getSize() + 12, (juce::int64) member.data.getSize(), "");
            // These bytes are written uncompressed whatever the member's deflate flag says; the
            // payload's seed is the data size, so equal sizes give equal bytes.
            method = 0;
        }
        else if (member.deflate)
        {
            juce::MemoryOutputStream compressed;
            {
                // Raw deflate with no gzip or zlib wrapper, as zip members require; the inner
                // scope closes the compressor so all output is flushed before it is read.
                juce::GZIPCompressorOutputStream deflater (compressed, 9,
                                                           juce::GZIPCompressorOutputStream::windowBitsRaw);
                deflater.write (member.data.getData(), member.data.getSize());
            }
            payload = compressed.getMemoryBlock();
        }
        else
            payload = member.data;

        // Bit 0 marks the member as encrypted and bit 11 (0x800) marks its name as UTF-8.
        const auto flags = (member.encrypted ? 1 : 0) | (member.utf8Flag ? 0x800 : 0);
        // The CRC is always over the member's original uncompressed data, even for the scrambled
        // locked member, while the compressed size is that of the bytes actually written.
        const Written w{&member,
                        crc32 (member.data.getData(), member.data.getSize()),
                        (juce::int64) payload.getSize(),
                        (juce::int64) out.getPosition(),
                        method,
                        flags};

        // Local file header: signature, version, flags, method, time, date, CRC, sizes, name
        // length and extra length, then the name.
        put32 (out, 0x04034b50);
        put16 (out, version);
        put16 (out, flags);
        put16 (out, method);
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, w.crc);
        put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) w.compressedSize);
        put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) member.data.getSize());
        put16 (out, (int) member.nameBytes.size());
        // The zip64 extra field here is a 4-byte tag-and-length plus two 8-byte sizes, 20 bytes.
        put16 (out, zip64 ? 20 : 0);
        out.write (member.nameBytes.data(), member.nameBytes.size());

        if (zip64)
        {
            // Extra field id 1 is the zip64 extended information; locally it holds the
            // uncompressed size, then the compressed size.
            put16 (out, 1);
            put16 (out, 16);
            put64 (out, (juce::int64) member.data.getSize());
            put64 (out, w.compressedSize);
        }

        out.write (payload.getData(), payload.getSize());
        written.push_back (w);
    }

    // The central directory starts right after the last member's data; the end records point here.
    const auto directoryOffset = (juce::int64) out.getPosition();

    for (const auto& w : written)
    {
        put32 (out, 0x02014b50);
        // The high byte 3 declares the Unix file attribute convention, which gives meaning to the
        // mode written in the external attributes below.
        put16 (out, 0x0300 | version);
        put16 (out, version);
        put16 (out, w.flags);
        put16 (out, w.method);
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, w.crc);
        put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) w.compressedSize);
        put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) w.member->data.getSize());
        put16 (out, (int) w.member->nameBytes.size());
        // Here the extra field also carries the local header offset: 4 + 3 * 8 = 28 bytes. The
        // following three zero fields are the comment length, disk number and internal attributes.
        put16 (out, zip64 ? 28 : 0);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 0);
        // Unix mode 0100644, a regular file readable by all and writable by its owner, in the
        // upper 16 bits.
        put32 (out, 0100644u << 16);
        // Points back at the member's local header recorded in offset.
        put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) w.offset);
        out.write (w.member->nameBytes.data(), w.member->nameBytes.size());

        if (zip64)
        {
            put16 (out, 1);
            put16 (out, 24);
            put64 (out, (juce::int64) w.member->data.getSize());
            put64 (out, w.compressedSize);
            put64 (out, w.offset);
        }
    }

    // Byte length of every central directory entry together, stored in the end records.
    const auto directorySize = (juce::int64) out.getPosition() - directoryOffset;

    if (zip64)
    {
        const auto recordOffset = (juce::int64) out.getPosition();
        // Zip64 end of central directory record; the value 44 is its size counting the bytes after
        // this size field.
        put32 (out, 0x06064b50);
        put64 (out, 44);
        put16 (out, 0x0300 | version);
        put16 (out, version);
        put32 (out, 0);
        put32 (out, 0);
        put64 (out, (juce::int64) written.size());
        put64 (out, (juce::int64) written.size());
        put64 (out, directorySize);
        put64 (out, directoryOffset);

        // Zip64 locator: disk number 0, the offset of the record just written, and a total of one
        // disk, so readers can find that record from the end of the file.
        put32 (out, 0x07064b50);
        put32 (out, 0);
        put64 (out, recordOffset);
        put32 (out, 1);
    }

    // Classic end of central directory record, which every archive ends with; in zip64 mode its
    // counts, size and offset hold all-ones markers that send readers to the zip64 record.
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, zip64 ? 0xFFFF : (int) written.size());
    put16 (out, zip64 ? 0xFFFF : (int) written.size());
    put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) directorySize);
    put32 (out, zip64 ? 0xFFFFFFFFu : (juce::uint32) directoryOffset);
    // The comment length is its UTF-8 byte count in a 16-bit field, followed by the comment's
    // bytes.
    put16 (out, (int) comment.getNumBytesAsUTF8());
    out.write (comment.toRawUTF8(), comment.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}
} // namespace devservice
