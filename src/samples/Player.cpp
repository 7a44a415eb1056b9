/*
 * Implements the device output and the preview player's load-and-play cycle. play either seeks the
 * row already loaded or starts a numbered load. The fetch layer's listen completion goes to
 * finishListen, which drops stale numbers and hands the file to loadFile. loadFile opens the
 * output on first use, makes a reader the transport's source, and applies the sync adjustment
 * before playback starts. A 30 ms timer notices when the transport stops by itself and keeps
 * listeners informed. closeOutput undoes a load and bumps the load number, so answers still on
 * their way are ignored.
 */
#include "samples/Player.h"

#include <thread>

namespace hub::samples
{
namespace
{
constexpr int timerIntervalMs = 30;
// Samples buffered ahead of the playhead on the read-ahead thread.
constexpr int readAheadSamples = 32768;
constexpr int maxChannels = 2;
// Seconds before the end within which a sample counts as finished.
constexpr double endTolerance = 0.01;
constexpr int readAheadStopMs = 2000;

const char* const deviceOpenedLine = "[Player] ses cihazi acildi";
const char* const deviceFailedLine = "[Player] ses cihazi acilamadi: ";
const char* const deviceClosedLine = "[Player] ses cihazi kapatildi";
const char* const unreadableLine = "[Player] okunamayan bicim: ";
const char* const syncLine = "[Player] esitleme: ";
const char* const syncNothingWord = "yok";

class DeviceOutput final : public PlayerOutput
{
public:
    // Listing the system's devices (ALSA probes every card) can take a noticeable moment on a desktop with
    // several: it starts on a worker as soon as the output exists, so the first play only opens the device.
    // Nothing else touches the manager until open() has waited for the worker.
    DeviceOutput()
        : scan ([this] { devices.getAvailableDeviceTypes(); })
    {
    }

    ~DeviceOutput() override
    {
        waitForScan();
        close();
    }

    juce::String open (juce::AudioSource& source) override
    {
        waitForScan();
        // No inputs, two outputs, no saved state, and the default device selected.
        auto problem = devices.initialise (0, 2, nullptr, true);

        // With no device at all the manager reports success and simply opens nothing.
        if (problem.isEmpty() && devices.getCurrentAudioDevice() == nullptr)
            problem = "no audio output device found";

        if (problem.isNotEmpty())
        {
            // A failed open is closed at once, and attached stays false.
            devices.closeAudioDevice();
            return problem;
        }

        sourcePlayer.setSource (&source);
        devices.addAudioCallback (&sourcePlayer);
        // attached keeps close a no-op until an open succeeds, so close may be called twice.
        attached = true;
        return {};
    }

    void close() override
    {
        if (! attached)
            return;

        // The callback is removed before the source is cleared, so the device thread stops pulling
        // first.
        devices.removeAudioCallback (&sourcePlayer);
        sourcePlayer.setSource (nullptr);
        devices.closeAudioDevice();
        attached = false;
    }

private:
    void waitForScan()
    {
        if (scan.joinable())
            scan.join();
    }

    juce::AudioDeviceManager devices;
    juce::AudioSourcePlayer sourcePlayer;
    bool attached = false;
    std::thread scan; // last: it starts once the manager exists
};
} // namespace

std::unique_ptr<PlayerOutput> makeDeviceOutput()
{
    return std::make_unique<DeviceOutput>();
}

//==============================================================================
Player::Player (PlayerFetch fetchToUse, std::unique_ptr<PlayerOutput> outputToUse)
    : fetch (std::move (fetchToUse))
    , output (std::move (outputToUse))
{
    // Without registered formats, createReaderFor finds no reader for any file.
    formats.registerBasicFormats();
    readAhead.startThread();
}

Player::~Player()
{
    // The handle is expired first, so a listen completion that arrives later finds the player
    // gone.
    alive.reset();
    // Listeners are not told during destruction.
    closeOutput (false);
    readAhead.stopThread (readAheadStopMs);
}

void Player::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.add (listener);
}

void Player::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.remove (listener);
}

void Player::notify()
{
    // ListenerList lets a listener remove itself (or another) while being told.
    // GCC 12 takes the list's record of its running iteration for a dangling pointer; the record is
    // unlinked before the iteration ends.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([] (Listener& listener) { listener.playerChanged(); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

bool Player::sameRow (const Row& a, const Row& b) const
{
    // Ids are unique within a pack only; two packs may both have a "kick-01".
    return a.id == b.id && a.pack == b.pack;
}

bool Player::nearEnd() const
{
    // True within 0.01 s of the end, and always when the length is 0. For example, with a length
    // of 3.0 a position of 2.995 counts as the end.
    return transport.getCurrentPosition() >= length - endTolerance;
}

//==============================================================================
void Player::play (const Row& row, double fraction)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (source != nullptr && sameRow (row, currentRow))
    {
        if (length > 0.0)
        {
            // The stage is restarted after the jump, as seek does.
            transport.setPosition (juce::jlimit (0.0, length, fraction * length));
            stage.restart();
            notify();
        }

        if (! playing)
        {
            // Checked after the seek, so a fraction of 1 on a stopped row plays it from the start.
            if (nearEnd())
                transport.setPosition (0.0);

            startPlaying();
        }

        return;
    }

    // Another row: the old source is released and every state field is reset, and the load number
    // is bumped before listeners see the loading state.
    transport.stop();
    detachSource();
    currentRow = row;
    adjustment = {};
    playing = false;
    loading = true;
    errorText.clear();
    length = 0.0;
    const auto thisGeneration = ++loadGeneration;
    stopTimer();
    notify();

    // With no fetch wired, the load fails at once with the default text.
    if (fetch.listen == nullptr)
    {
        finishListen (thisGeneration, fraction, std::nullopt, {});
        return;
    }

    // The completion may run after the player is gone or after a newer load; the weak handle and
    // the load number guard these two cases.
    fetch.listen (row,
                  [weak = std::weak_ptr<const void> (alive->handle()), this, thisGeneration,
                   fraction] (std::optional<juce::File> file, juce::String error)
                  {
                      if (weak.lock() != nullptr)
                          finishListen (thisGeneration, fraction, std::move (file), error);
                  });
}

void Player::finishListen (int forGeneration, double fraction, std::optional<juce::File> file,
                           const juce::String& errorFromFetch)
{
    // A newer load or a close has bumped the number. With row A loading as 5 and row B as 6, A's
    // late answer is ignored.
    if (forGeneration != loadGeneration)
        return;

    loading = false;

    if (! file.has_value())
    {
        errorText = errorFromFetch.isNotEmpty() ? errorFromFetch : juce::String (notPlayedText);
        notify();
        return;
    }

    // The file is marked in use before it is read.
    if (fetch.setFileInUse != nullptr)
        fetch.setFileInUse (*file);

    loadFile (*file, fraction);
}

void Player::loadFile (const juce::File& file, double fraction)
{
    // The output opens on the first load; a failure leaves deviceOpen false, so the next load
    // tries again.
    if (! deviceOpen)
    {
        const auto problem = output != nullptr ? output->open (stage) : juce::String ("no output");

        if (problem.isNotEmpty())
        {
            errorText = noDeviceText;
            juce::Logger::writeToLog (deviceFailedLine + problem);
            notify();
            return;
        }

        deviceOpen = true;
        juce::Logger::writeToLog (deviceOpenedLine);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // A reader with a zero rate or no channels is treated as unreadable, like no reader at all.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
    {
        errorText = unsupportedText;
        juce::Logger::writeToLog (unreadableLine + file.getFileName());
        notify();
        return;
    }

    const auto rate = reader->sampleRate;
    // The source takes ownership of the reader and deletes it.
    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    newSource->setLooping (looping);

    // The transport lets go of the old source before it is freed.
    detachSource();
    source = std::move (newSource);
    // Passing the file's rate lets the transport resample to the device; at most two channels are
    // read.
    transport.setSource (source.get(), readAheadSamples, &readAhead, rate, maxChannels);
    length = juce::jmax (0.0, transport.getLengthInSeconds());

    // Only a positive fraction seeks; otherwise a new load starts at 0.
    if (fraction > 0.0 && length > 0.0)
        transport.setPosition (juce::jlimit (0.0, length, fraction * length));

    // A new load always restarts the stage and applies the adjustment, even when it is unchanged.
    applySong (true);
    startPlaying();
}

void Player::setSong (const sync::Song& newSong)
{
    JUCE_ASSERT_MESSAGE_THREAD

    songNow = newSong;

    // With nothing loaded, the song is only kept; the next load applies it.
    if (source != nullptr)
        applySong (false);

    notify();
}

void Player::applySong (bool newLoad)
{
    const auto wanted = sync::adjustmentFor (currentRow, songNow);

    // A later song change is applied only when it changes the adjustment.
    if (newLoad)
        stage.restart();
    else if (wanted == adjustment)
        return;

    adjustment = wanted;
    stage.setAdjustment (adjustment.timeRatio, adjustment.pitchScale());

    // Logged for every new load while SYNC is on, and for every effective change; an empty text is
    // logged as the no-adjustment word.
    if (songNow.on || ! newLoad)
    {
        const auto text = sync::appliedText (adjustment);
        juce::Logger::writeToLog (syncLine + currentRow.title + ": " +
                                  (text.isNotEmpty() ? text : syncNothingWord));
    }
}

void Player::detachSource()
{
    transport.setSource (nullptr);
    source.reset();
}

void Player::startPlaying()
{
    transport.start();
    playing = true;
    startTimer (timerIntervalMs);
    notify();
}

//==============================================================================
void Player::toggle (const Row& row)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! sameRow (row, currentRow) || ! (playing || loading))
    {
        play (row, 0.0);
        return;
    }

    // A pending load keeps running; when its file arrives, loadFile still starts playback.
    transport.stop();
    playing = false;
    notify();
}

void Player::pause()
{
    JUCE_ASSERT_MESSAGE_THREAD
    transport.stop();
    playing = false;
    notify();
}

void Player::resume()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (source == nullptr)
        return;

    if (nearEnd())
        transport.setPosition (0.0);

    startPlaying();
}

void Player::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    transport.stop();
    transport.setPosition (0.0);
    playing = false;
    // Unlike pause, stop also ends the timer ticks.
    stopTimer();
    notify();
}

void Player::seek (double fraction)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (length <= 0.0)
        return;

    transport.setPosition (juce::jlimit (0.0, length, fraction * length));
    stage.restart();
    notify();
}

void Player::setLooping (bool shouldLoop)
{
    JUCE_ASSERT_MESSAGE_THREAD
    looping = shouldLoop;

    // Kept for later loads too, each of which copies it into its new source.
    if (source != nullptr)
        source->setLooping (shouldLoop);

    notify();
}

void Player::close()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeOutput (true);
}

void Player::closeOutput (bool tellListeners)
{
    stopTimer();
    transport.stop();
    // The source is detached before the output closes.
    detachSource();

    if (deviceOpen)
    {
        if (output != nullptr)
            output->close();

        deviceOpen = false;
        juce::Logger::writeToLog (deviceClosedLine);
    }

    // A load still on its way belongs to what was just closed.
    ++loadGeneration;
    currentRow = Row{};
    adjustment = {};
    // The stage goes back to no stretch and no shift.
    stage.setAdjustment (1.0, 1.0);
    playing = false;
    loading = false;
    length = 0.0;

    if (tellListeners)
        notify();
}

//==============================================================================
double Player::position() const
{
    return source != nullptr ? transport.getCurrentPosition() : 0.0;
}

double Player::progress() const
{
    if (length <= 0.0)
        return 0.0;

    // For example, 1.5 s into a 3 s sample gives 0.5.
    return juce::jlimit (0.0, 1.0, position() / length);
}

void Player::timerCallback()
{
    // The transport stopped on its own, as at the end of a non-looping sample; the flag and the
    // timer follow it.
    if (playing && ! transport.isPlaying())
    {
        playing = false;
        stopTimer();
    }

    // Listeners are told on every tick, including the one that sees playback end.
    notify();
}
} // namespace hub::samples
