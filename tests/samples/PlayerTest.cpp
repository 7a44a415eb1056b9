#include "samples/Player.h"

#include "core/TextMarks.h"
#include "samples/SyncSignals.h"
#include "support/LocalService.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace hub::samples
{
namespace
{
constexpr double testRate = 44100.0;
constexpr int blockSize = 128;

/** Writes a stereo sine of the given length as a 16-bit WAV file. */
juce::File writeTone (const juce::File& file, double seconds)
{
    const auto samples = (int) std::lround (seconds * testRate);
    juce::AudioBuffer<float> buffer (2, samples);

    for (int i = 0; i < samples; ++i)
    {
        const auto value =
            0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / testRate);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), testRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    return file;
}

/** An output the test pulls by hand, as a device callback would. Like a device, it also keeps pulling
    while the transport is stopping, so that a stop is acknowledged (the transport waits for that). */
class PulledOutput final : public PlayerOutput
{
public:
    explicit PulledOutput (juce::String failure = {})
        : openFailure (std::move (failure))
    {
    }

    ~PulledOutput() override
    {
        finished = true;
        acknowledger.join();
    }

    juce::String open (juce::AudioSource& sourceToPull) override
    {
        ++opens;

        if (openFailure.isNotEmpty())
            return openFailure;

        sourceToPull.prepareToPlay (blockSize, testRate);
        std::lock_guard<std::mutex> guard (lock);
        source = &sourceToPull;
        return {};
    }

    void close() override
    {
        std::lock_guard<std::mutex> guard (lock);

        if (source != nullptr)
            source->releaseResources();

        source = nullptr;
        ++closes;
    }

    /** Pulls one block; true when it held sound. */
    bool pull()
    {
        std::lock_guard<std::mutex> guard (lock);
        return pullLocked();
    }

    /** Pulls whole blocks for at least `seconds` and returns what they held. */
    juce::AudioBuffer<float> capture (double seconds)
    {
        const auto blocks = (int) std::ceil (seconds * testRate / blockSize);
        juce::AudioBuffer<float> whole (2, blocks * blockSize);
        std::lock_guard<std::mutex> guard (lock);

        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioSourceChannelInfo info (&whole, b * blockSize, blockSize);
            info.clearActiveBufferRegion();
            source->getNextAudioBlock (info);

            // At most twice as fast as a device, so the read-ahead keeps up and no block comes out empty.
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (blockSize / testRate * 5.0e5)));
        }

        return whole;
    }

    void pullSeconds (double seconds)
    {
        for (int i = 0; i < (int) std::ceil (seconds * testRate / blockSize); ++i)
            pull();
    }

    juce::String openFailure;
    int opens = 0, closes = 0;

    /** The player's transport, whose stops this output acknowledges. */
    std::atomic<juce::AudioTransportSource*> transport{nullptr};

private:
    bool pullLocked()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        source->getNextAudioBlock (info);
        return buffer.getMagnitude (0, blockSize) > 0.001f;
    }

    void acknowledgeStops()
    {
        while (! finished)
        {
            {
                std::lock_guard<std::mutex> guard (lock);

                if (auto* t = transport.load(); source != nullptr && t != nullptr && ! t->isPlaying())
                    pullLocked();
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::mutex lock;
    juce::AudioSource* source = nullptr;
    std::atomic<bool> finished{false};
    std::thread acknowledger{[this] { acknowledgeStops(); }};
};

struct Counter final : Player::Listener
{
    void playerChanged() override { ++changes; }
    int changes = 0;
};

Row rowOf (const juce::String& id, const juce::String& pack = "drum-forge")
{
    Row row;
    row.id = id;
    row.pack = pack;
    row.title = id;
    return row;
}

class PlayerTest : public ::testing::Test
{
protected:
    struct Request
    {
        Row row;
        ListenCompletion done;
    };

    PlayerTest()
    {
        tone = writeTone (folder.path().getChildFile ("tone.wav"), 1.0);
        shortTone = writeTone (folder.path().getChildFile ("short.wav"), 0.25);
        player = makePlayer();
    }

    ~PlayerTest() override { player->removeListener (&counter); }

    /** A player whose requests and files in use the test sees, pulled through `output`. */
    std::unique_ptr<Player> makePlayer()
    {
        auto out = std::make_unique<PulledOutput>();
        output = out.get();
        auto made = std::make_unique<Player> (PlayerFetch{[this] (const Row& row, ListenCompletion done) {
                                                              requests.push_back ({row, std::move (done)});
                                                          },
                                                          [this] (const juce::File& file)
                                                          { inUse.add (file.getFileName()); }},
                                              std::move (out));
        output->transport = &made->transportSource();
        made->addListener (&counter);
        return made;
    }

    /** Plays the row and answers its request at once with the file. */
    void playNow (const Row& row, const juce::File& file, double fraction = 0.0)
    {
        player->play (row, fraction);
        ASSERT_FALSE (requests.empty());
        auto done = requests.back().done;
        done (file, {});
    }

    /** Pulls blocks, with the timer running, until the player sees the end. A seek or a loop empties the
        read-ahead, and until it refills, blocks come out silent and the position holds. */
    bool pullUntilEnded()
    {
        return test::pumpUntil (
            [this]
            {
                output->pull();
                return ! player->isPlaying();
            },
            5000);
    }

    test::TemporaryFolder folder;
    test::CapturingLogger log;
    juce::File tone, shortTone;
    std::vector<Request> requests;
    juce::StringArray inUse;
    PulledOutput* output = nullptr;
    Counter counter;
    std::unique_ptr<Player> player;
};
} // namespace

TEST_F (PlayerTest, onlyTheLastClickedRowPlaysWhateverOrderTheAnswersComeIn)
{
    for (const bool earlierAnswersFirst : {true, false})
    {
        SCOPED_TRACE (earlierAnswersFirst ? "A answers first" : "B answers first");
        requests.clear();
        player->play (rowOf ("a"));
        EXPECT_TRUE (player->isLoading());
        player->play (rowOf ("b"));
        ASSERT_EQ (requests.size(), 2u);

        if (earlierAnswersFirst)
        {
            requests[0].done (tone, {});
            EXPECT_TRUE (player->isLoading());
            EXPECT_FALSE (player->isPlaying());
            requests[1].done (shortTone, {});
        }
        else
        {
            requests[1].done (shortTone, {});
            requests[0].done (tone, {});
        }

        EXPECT_EQ (player->current().id, "b");
        EXPECT_TRUE (player->isPlaying());
        EXPECT_FALSE (player->isLoading());
        EXPECT_NEAR (player->lengthSeconds(), 0.25, 0.001);
        EXPECT_EQ (inUse[inUse.size() - 1], "short.wav");
        player->close();
        inUse.clear();
    }
}

TEST_F (PlayerTest, clickingIntoThePlayingRowSeeksWithoutReloading)
{
    playNow (rowOf ("a"), tone);
    ASSERT_TRUE (player->isPlaying());
    EXPECT_NEAR (player->lengthSeconds(), 1.0, 0.001);
    EXPECT_EQ (output->opens, 1);
    EXPECT_TRUE (log.contains ("[Player] ses cihazi acildi"));
    const auto generation = player->generation();

    player->play (rowOf ("a"), 0.5);
    EXPECT_EQ (requests.size(), 1u);
    EXPECT_EQ (player->generation(), generation);
    EXPECT_NEAR (player->position(), 0.5, 0.01);
    EXPECT_NEAR (player->progress(), 0.5, 0.01);

    // The same id in another pack is another sample.
    player->play (rowOf ("a", "velvet-keys"), 0.5);
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_TRUE (player->isLoading());
}

TEST_F (PlayerTest, theEndOfANonLoopingSampleReturnsToIdleAndResumeRewinds)
{
    playNow (rowOf ("a"), shortTone);
    ASSERT_TRUE (pullUntilEnded());
    EXPECT_NEAR (player->progress(), 1.0, 0.01);

    player->resume();
    EXPECT_TRUE (player->isPlaying());
    EXPECT_LT (player->position(), 0.01);
}

TEST_F (PlayerTest, aLoopingSampleKeepsPlayingPastItsEnd)
{
    player->setLooping (true);
    playNow (rowOf ("a"), shortTone);

    // Pulled past its end, it comes round to its start and goes on playing.
    double furthest = 0.0;
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            output->pull();
            furthest = juce::jmax (furthest, player->position());
            return furthest > 0.2 && player->position() < 0.1;
        },
        5000));
    EXPECT_TRUE (player->isPlaying());

    // Turning looping off lets it end at the next pass.
    player->setLooping (false);
    EXPECT_TRUE (pullUntilEnded());
}

TEST_F (PlayerTest, seekingNearTheEndEndsAtTheEndAndPlayingAgainStartsOver)
{
    playNow (rowOf ("a"), tone);
    player->seek (0.999);
    EXPECT_NEAR (player->position(), 0.999, 0.001);

    EXPECT_TRUE (pullUntilEnded());
    EXPECT_NEAR (player->progress(), 1.0, 0.01);

    // Clicking past either end is clamped.
    player->seek (7.0);
    EXPECT_NEAR (player->position(), 1.0, 0.001);
    player->seek (-1.0);
    EXPECT_NEAR (player->position(), 0.0, 0.001);

    // A play of the ended row at 0 plays it again from the start.
    player->seek (1.0);
    player->play (rowOf ("a"), 0.0);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_LT (player->position(), 0.01);
}

TEST_F (PlayerTest, toggleStopsThePlayingRowAndPlaysAnyOther)
{
    playNow (rowOf ("a"), tone);
    output->pullSeconds (0.2);
    player->toggle (rowOf ("a"));
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (player->current().id, "a");

    player->toggle (rowOf ("a"));
    EXPECT_TRUE (player->isPlaying());
    EXPECT_EQ (requests.size(), 1u);

    player->toggle (rowOf ("b"));
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_TRUE (player->isLoading());

    player->stop();
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (player->position(), 0.0);
}

TEST_F (PlayerTest, failuresEndInTheirTextAndALogLine)
{
    const auto garbage = folder.path().getChildFile ("garbage.wav");
    garbage.replaceWithText ("not audio at all");

    struct Case
    {
        const char* name;
        std::optional<juce::File> file;
        juce::String fetchError;
        juce::String outputFailure;
        juce::String expected;
        juce::String logLine;
    };

    const std::vector<Case> cases{
        {"no file, no reason", std::nullopt, "", "", Player::notPlayedText, ""},
        {"no file, a reason", std::nullopt, "Check your connection.", "", "Check your connection.", ""},
        {"undecodable", garbage, "", "", Player::unsupportedText, "[Player] okunamayan bicim: garbage.wav"},
        {"no device", tone, "", "ALSA: no device", Player::noDeviceText,
         "[Player] ses cihazi acilamadi: ALSA: no device"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        player->close();
        output->openFailure = c.outputFailure;
        requests.clear();
        player->play (rowOf ("a"));
        ASSERT_EQ (requests.size(), 1u);
        requests[0].done (c.file, c.fetchError);

        EXPECT_EQ (player->error(), c.expected);
        EXPECT_FALSE (player->isLoading());
        EXPECT_FALSE (player->isPlaying());
        EXPECT_EQ (player->lengthSeconds(), 0.0);

        if (c.logLine.isNotEmpty())
        {
            EXPECT_TRUE (log.contains (c.logLine)) << log.text();
        }

        // A new play clears the error.
        player->play (rowOf ("b"));
        EXPECT_TRUE (player->error().isEmpty());
    }
}

TEST_F (PlayerTest, closeReleasesTheOutputAndDropsALoadOnItsWay)
{
    playNow (rowOf ("a"), tone);
    player->play (rowOf ("b"));
    const auto changesBefore = counter.changes;
    player->close();
    EXPECT_GT (counter.changes, changesBefore);
    EXPECT_EQ (output->closes, 1);
    EXPECT_TRUE (log.contains ("[Player] ses cihazi kapatildi"));
    EXPECT_TRUE (player->current().id.isEmpty());
    EXPECT_EQ (player->current().form, Form::unknown);
    EXPECT_FALSE (player->isLoading());

    requests.back().done (tone, {});
    EXPECT_FALSE (player->isPlaying());
    EXPECT_FALSE (player->isDeviceOpen());

    // The next play opens the output again.
    playNow (rowOf ("c"), tone);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_EQ (output->opens, 2);
}

TEST_F (PlayerTest, anAnswerArrivingAfterThePlayerIsGoneIsDropped)
{
    player->play (rowOf ("a"));
    auto done = requests.back().done;
    player->removeListener (&counter);
    player.reset();

    // The next session's player already waits for its own first sample when the old answer comes.
    player = makePlayer();
    player->play (rowOf ("b"));
    done (tone, {});

    // Taken in, the answer would have marked its file in use, opened the output and played.
    EXPECT_TRUE (inUse.isEmpty()) << inUse.joinIntoString (", ");
    EXPECT_FALSE (log.contains ("[Player] ses cihazi acildi"));
    EXPECT_TRUE (player->isLoading());
    EXPECT_FALSE (player->isPlaying());
}

//==============================================================================
namespace
{
constexpr int cMajor = 0, fSharpMajor = 6;

Row syncedLoop()
{
    auto row = rowOf ("loop");
    row.title = "Deep Loop";
    row.form = Form::loop;
    row.bpm = 90;
    row.bpmKnown = true;
    row.key = "A";
    return row;
}

/** What the player sounds like now: how fast the sample goes by (seconds of it per second of output) and
    its tone, over half a second of output after the first `settle` blocks. */
struct Heard
{
    double speed = 0.0, hz = 0.0;
};

Heard listen (Player& player, PulledOutput& output, int settle = 1)
{
    output.capture (settle * blockSize / testRate);
    const auto before = player.transportSource().getCurrentPosition();
    const auto sound = output.capture (0.5);
    const auto after = player.transportSource().getCurrentPosition();
    return {
        (after - before) / (sound.getNumSamples() / testRate),
        signals::dominantFrequency (sound, testRate, sound.getNumSamples() - 16384, 16384, 200.0, 1000.0)};
}
} // namespace

TEST_F (PlayerTest, aSyncedLoopPlaysInTheSongAndFollowsItsChangesAtOnce)
{
    const auto loop = writeTone (folder.path().getChildFile ("loop.wav"), 8.0);
    player->setSong ({true, 120.0, cMajor, false});
    playNow (syncedLoop(), loop);
    EXPECT_EQ (sync::appliedText (player->applied()), utf8 ("120 BPM \xc2\xb7 +3 ST"));
    EXPECT_TRUE (log.contains (utf8 ("[Player] esitleme: Deep Loop: 120 BPM \xc2\xb7 +3 ST")));

    // The read-ahead fills first.
    ASSERT_TRUE (test::pumpUntil ([this] { return output->pull(); }, 5000));
    auto heard = listen (*player, *output);
    EXPECT_TRUE (player->outputStage().isStretching());
    EXPECT_NEAR (heard.speed, 120.0 / 90.0, 0.05);
    EXPECT_NEAR (heard.hz, 523.25, 2.0);

    // Tempo and key change while it plays: from the next block on, without a reload.
    const auto generation = player->generation();
    player->setSong ({true, 180.0, fSharpMajor, false});
    heard = listen (*player, *output);
    EXPECT_EQ (player->generation(), generation);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_NEAR (heard.speed, 2.0, 0.05);
    EXPECT_NEAR (heard.hz, 369.99, 2.0);
    EXPECT_TRUE (log.contains (utf8 ("[Player] esitleme: Deep Loop: 180 BPM \xc2\xb7 -3 ST")));

    // SYNC off: the sample's own speed and tone again.
    player->setSong ({false, 180.0, fSharpMajor, false});
    heard = listen (*player, *output);
    EXPECT_FALSE (player->outputStage().isStretching());
    EXPECT_NEAR (heard.speed, 1.0, 0.02);
    EXPECT_NEAR (heard.hz, 440.0, 1.0);
    EXPECT_FALSE (player->applied().any());
}

TEST_F (PlayerTest, aOneShotKeepsItsSpeedAndFollowsTheKeyOnlyWhenAsked)
{
    const auto hit = writeTone (folder.path().getChildFile ("hit.wav"), 8.0);
    auto row = syncedLoop();
    row.form = Form::oneShot;
    player->setSong ({true, 120.0, cMajor, false});
    playNow (row, hit);
    ASSERT_TRUE (test::pumpUntil ([this] { return output->pull(); }, 5000));
    auto heard = listen (*player, *output);
    EXPECT_FALSE (player->applied().any());
    EXPECT_NEAR (heard.speed, 1.0, 0.02);
    EXPECT_NEAR (heard.hz, 440.0, 1.0);

    player->setSong ({true, 120.0, cMajor, true});
    heard = listen (*player, *output);
    EXPECT_EQ (sync::appliedText (player->applied()), "+3 ST");
    EXPECT_NEAR (heard.speed, 1.0, 0.05);
    EXPECT_NEAR (heard.hz, 523.25, 2.0);
}

//==============================================================================
/** The real device path through ALSA, with a private ALSA configuration so that no sound card is used. */
class PlayerDeviceTest : public ::testing::Test
{
protected:
    void useAlsaConfig (const juce::String& text)
    {
        const auto file = folder.path().getChildFile ("asound.conf");
        file.replaceWithText (text);
        config.emplace ("ALSA_CONFIG_PATH", file.getFullPathName().toStdString());
    }

    test::TemporaryFolder folder;
    test::CapturingLogger log;
    std::optional<test::ScopedEnvironmentVariable> config;
    juce::File toneFile = writeTone (folder.path().getChildFile ("tone.wav"), 0.3);
};

TEST_F (PlayerDeviceTest, aMachineWithoutAudioOutputShowsTheErrorAndDoesNotHang)
{
    useAlsaConfig ("# no devices at all\n");
    Player player (
        PlayerFetch{[this] (const Row&, ListenCompletion done)
                    { juce::MessageManager::callAsync ([done, file = toneFile] { done (file, {}); }); },
                    {}});
    player.play (rowOf ("a"));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! player.isLoading(); }, 10000));
    EXPECT_EQ (player.error(), Player::noDeviceText);
    EXPECT_FALSE (player.isDeviceOpen());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (log.text().contains ("[Player] ses cihazi acilamadi: ")) << log.text();
}

TEST_F (PlayerDeviceTest, theNullDeviceLoopsSeeksAndEnds)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "drives ALSA's null device; a Windows machine plays through its own audio device";
#endif
    useAlsaConfig ("pcm.!default {\n    type null\n}\n");
    Player player (
        PlayerFetch{[this] (const Row&, ListenCompletion done)
                    { juce::MessageManager::callAsync ([done, file = toneFile] { done (file, {}); }); },
                    {}});
    player.setLooping (true);
    player.play (rowOf ("a"));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! player.isLoading(); }, 10000));
    ASSERT_TRUE (player.error().isEmpty()) << player.error() << "\n" << log.text();
    EXPECT_TRUE (player.isDeviceOpen());
    EXPECT_TRUE (log.contains ("[Player] ses cihazi acildi"));

    // The null device takes blocks as fast as they come: a looping sample soon comes round to its start.
    double furthest = 0.0;
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            furthest = juce::jmax (furthest, player.position());
            return furthest > 0.2 && player.position() < 0.1;
        },
        10000));
    EXPECT_TRUE (player.isPlaying());

    // Looping off, a seek near the end ends it; playing it again starts over and ends again.
    player.setLooping (false);
    player.seek (0.9);
    EXPECT_TRUE (test::pumpUntil ([&] { return ! player.isPlaying(); }, 10000));
    player.resume();
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (test::pumpUntil ([&] { return ! player.isPlaying(); }, 10000));
    EXPECT_TRUE (player.error().isEmpty());

    player.close();
    EXPECT_TRUE (log.contains ("[Player] ses cihazi kapatildi"));
    EXPECT_FALSE (player.isDeviceOpen());
}
} // namespace hub::samples
